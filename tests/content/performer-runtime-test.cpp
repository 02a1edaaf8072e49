/*
 * Tests how a performer's runtime is found and how it judges stages, content catalogs and sprites.
 * The built-in runtimes are checked against the roster, against a table of stage geometries with
 * each performer's refusal text, against the interface rows for every language, against catalog
 * scene requirements, against skate-runup's solved state and against the resting choreography
 * given to sprites they cannot play. Directory cases install a listing for the rest of the
 * process, so tests that need the built-in lookups skip once test::directoryIsPristine reports
 * false. The end-to-end cases take a built-in runtime through makeChoreography and buildRoundPlan,
 * then sample frames of the round.
 */
#include "performance/performer-runtime.h"

#include "base/json.h"
#include "content-catalog-loading-fixtures.h"
#include "content-fixtures.h"
#include "content/performer-directory.h"
#include "performance/aying-choreography.h"
#include "performance/document-choreography.h"
#include "performance/document-performer.h"
#include "performance/free-route-choreography.h"
#include "performance/shiyue-choreography.h"
#include "performance/skate-runup-choreography.h"
#include "tests/performance/aying-hero.h"
#include "tests/performance/fixtures.h"
#include "tests/performance/shiyue-hero.h"
#include "tests/performance/skate-runup-hero.h"
#include "tests/support/case-name.h"
#include "tests/support/text-rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pellowmar {
namespace {

using test::gridGeometry;

// Throws rather than returning, so a mistyped id fails the test at once instead of yielding a
// reference to nothing.
const Performer& roster(const std::string& id)
{
    for (const Performer& performer : Performer::builtIn()) {
        if (performer.id == id)
            return performer;
    }
    throw std::logic_error("no built-in performer " + id);
}

// A performer with a story is arranged by its story's scenes, and any other by its sceneIDs; the
// tests treat this order as the intended arrangement.
std::vector<std::int64_t> storyOrder(const std::string& id)
{
    const Performer& performer = roster(id);
    return performer.story ? performer.story->scenes : performer.sceneIDs;
}

// The refusal text of a geometry, or "" when it is accepted.
std::string refusalOf(const PerformerRuntime& runtime, const StageGeometry& geometry)
{
    try {
        runtime.validateGeometry(geometry);
        return "";
    } catch (const PerformerGeometryError& error) {
        return error.refusal();
    }
}

// Stretches one slot's width only, so that slot is no longer square and no longer matches its
// neighbours. The table expects skate-runup to accept a factor of 1.01 and refuse 1.03, which puts
// its tolerance between the two.
StageGeometry widened(StageGeometry geometry, std::size_t slot, double factor)
{
    geometry.rects[slot].size.width *= factor;
    return geometry;
}

// Leaves every rect in place but exchanges the first two entries of the story order, so only
// performers that require that order refuse the result.
StageGeometry reordered(StageGeometry geometry)
{
    std::swap(geometry.order[0], geometry.order[1]);
    return geometry;
}

PerformerRuntime builtInRuntime(const std::string& id)
{
    // An empty result means no runtime for the id; dereferencing copies the entry out.
    auto runtime = performerDirectoryRuntime(id);
    if (!runtime)
        throw std::logic_error("no runtime for " + id);
    return *runtime;
}

TEST(BuiltInRuntimes, everyRosterPerformerWithoutDirectoryGetsItsEntryAndNothingElse)
{
    // A directory installed by DirectoryRuntimes stays for the process and changes what lookups
    // return, so these expectations only hold before one is installed.
    if (!test::directoryIsPristine())
        GTEST_SKIP() << "a directory was installed earlier in this process";
    // Whether each built-in clips to widgets. at() throws for a roster id missing here, so adding
    // a performer without updating this map fails the test.
    const std::map<std::string, bool> clips {{"mira", false}, {"yuzu-hanamaki", true}, {"shiyue", true},
        {"aying", false}, {"skate-runup", true}, {"orange-mech", true}, {"inkball", true}, {"mint-pinrun", true},
        {"tamberlo", true}, {"apricot-skate", true}, {"sand-wander", true}, {"hel-rider", true}, {"red-bike", true}};
    // The runtime table parallels the roster in both size and order, which the loop checks index
    // by index.
    ASSERT_EQ(PerformerRuntime::builtIn().size(), Performer::builtIn().size());
    for (std::size_t i = 0; i < Performer::builtIn().size(); ++i) {
        const Performer& performer = Performer::builtIn()[i];
        SCOPED_TRACE(performer.id);
        EXPECT_EQ(PerformerRuntime::builtIn()[i].performer.id, performer.id);
        const auto runtime = performerDirectoryRuntime(performer.id);
        ASSERT_TRUE(runtime);
        EXPECT_EQ(runtime->performer.name, performer.name);
        EXPECT_EQ(runtime->clipsToWidgets, clips.at(performer.id));
    }
    // Lookup is exact: empty, unknown, differently cased and padded ids all find nothing.
    for (const char* unknown : {"", "nobody", "Mira", "mira "})
        EXPECT_FALSE(performerDirectoryRuntime(unknown)) << unknown;
}

struct GeometryCase {
    std::string performer;
    std::string stage; // what the geometry is, for the case's name
    // Built on demand, so each case makes its geometry when the test runs.
    std::function<StageGeometry()> geometry;
    std::string refusal; // "" = accepted
};

// gtest prints parameters with this overload; performer and stage identify a case in failure
// output.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.performer << ' ' << c.stage; }

class BuiltInGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(BuiltInGeometry, acceptsTheStageItIsMadeForAndRefusesOthersWithItsText)
{
    EXPECT_EQ(refusalOf(builtInRuntime(GetParam().performer), GetParam().geometry()), GetParam().refusal);
}

const std::string skateRefusal = "请统一使用小号或大号正方形小组件，不支持中号及混合尺寸。";
const std::string inkballRefusal = "墨团需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。";
const std::string orangeRefusal = "橙甲小队需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。";
const std::string mintRefusal = "薄荷狐需要六个相同尺寸的正方形小组件，按故事顺序排列成三列两行。";

// Each performer accepts the grid it is made for and refuses other shapes with its own text. The
// order check differs between performers: inkball refuses a reordered 3x3 and orange-mech accepts
// it, while mira accepts any of these stages.
INSTANTIATE_TEST_SUITE_P(Table, BuiltInGeometry,
    testing::Values(GeometryCase {"mira", "1x4", [] { return gridGeometry(1, 4); }, ""},
        GeometryCase {"mira", "2x2 cell 1 widened 50%", [] { return widened(gridGeometry(2, 2), 1, 1.5); }, ""},
        GeometryCase {"inkball", "3x3", [] { return gridGeometry(3, 3); }, ""},
        GeometryCase {"inkball", "2x3", [] { return gridGeometry(2, 3); }, inkballRefusal},
        GeometryCase {"inkball", "3x3 reordered", [] { return reordered(gridGeometry(3, 3)); }, inkballRefusal},
        GeometryCase {"inkball", "3x3 cell 4 widened 3%", [] { return widened(gridGeometry(3, 3), 4, 1.03); }, inkballRefusal},
        GeometryCase {"orange-mech", "3x3 reordered", [] { return reordered(gridGeometry(3, 3)); }, ""},
        GeometryCase {"orange-mech", "2x3", [] { return gridGeometry(2, 3); }, orangeRefusal},
        GeometryCase {"mint-pinrun", "2x3", [] { return gridGeometry(2, 3); }, ""},
        GeometryCase {"mint-pinrun", "3x3", [] { return gridGeometry(3, 3); }, mintRefusal},
        GeometryCase {"skate-runup", "2x3", [] { return gridGeometry(2, 3); }, ""},
        GeometryCase {"skate-runup", "3x3", [] { return gridGeometry(3, 3); }, skateRefusal},
        GeometryCase {"skate-runup", "2x3 cell 2 widened 3%", [] { return widened(gridGeometry(2, 3), 2, 1.03); }, skateRefusal},
        GeometryCase {"skate-runup", "2x3 cell 2 widened 1%", [] { return widened(gridGeometry(2, 3), 2, 1.01); }, ""},
        GeometryCase {"aying", "2x3", [] { return gridGeometry(2, 3); }, ""},
        GeometryCase {"aying", "3x3", [] { return gridGeometry(3, 3); }, "阿萤需要六个小组件，按故事顺序排列成三列两行。"},
        GeometryCase {"shiyue", "3x3", [] { return gridGeometry(3, 3); }, ""},
        GeometryCase {"shiyue", "2x3", [] { return gridGeometry(2, 3); }, "拾月需要九个小组件，排列成 3×3。"}),
    test::NamedByContent());

TEST(BuiltInRuntimes, everyRefusalTheyCanRaiseHasATextRowInEveryLanguage)
{
    // A one-slot stage meets no requirement, so every runtime that has one
    // refuses it with its text.
    std::size_t refusing = 0;
    for (const PerformerRuntime& runtime : PerformerRuntime::builtIn()) {
        // A 1x1 stage meets no performer's grid, so a runtime that accepts it has no requirement.
        const std::string refusal = refusalOf(runtime, gridGeometry(1, 1));
        if (refusal.empty())
            continue;
        ++refusing;
        // An empty list means the refusal text has a row in every interface language.
        EXPECT_EQ(test::languagesMissingFromInterfaceRow(refusal), std::vector<std::string> {})
            << runtime.performer.id << ": " << refusal;
    }
    // Exactly one built-in runtime is allowed to accept the 1x1 stage.
    EXPECT_EQ(refusing, PerformerRuntime::builtIn().size() - 1) << "every built-in performer but mira has a requirement";
}

TEST(BuiltInRuntimes, refusalIsShownInTheInterfaceLanguage)
{
    const auto& table = PerformerRuntime::builtIn();
    const auto helRider = std::find_if(
        table.begin(), table.end(), [](const PerformerRuntime& runtime) { return runtime.performer.id == "hel-rider"; });
    ASSERT_NE(helRider, table.end());
    // The language is global, so it is saved and restored at the end to keep later tests in their
    // original language.
    const UILanguage saved = UILanguage::current();
    UILanguage::setCurrent(UILanguage::en);
    try {
        // ADD_FAILURE rather than an ASSERT keeps the path to the restore open; description()
        // gives the text in the current language, while refusal() returns the key used in the
        // table above.
        helRider->validateGeometry(gridGeometry(2, 3));
        ADD_FAILURE() << "a 2 x 3 stage was accepted";
    } catch (const PerformerGeometryError& error) {
        EXPECT_EQ(error.description(),
            "Hel Rider needs nine equal square widgets arranged 3×3 (the second row runs right to left).");
    }
    UILanguage::setCurrent(saved);
}

TEST(BuiltInRuntimes, catalogChecksReadTheScenesEachPerformanceNeeds)
{
    // One scene per id, all credited to the given performer.
    const auto scenesOf = [](const std::vector<std::int64_t>& ids, const std::string& performer) {
        std::vector<WorldScene> scenes;
        for (std::int64_t id : ids)
            scenes.push_back(test::makeScene(id, performer, "s" + std::to_string(id)));
        return scenes;
    };
    const std::vector<std::int64_t> skateStory = storyOrder("skate-runup");
    ContentCatalog storyList;
    storyList.storyScenes = scenesOf(skateStory, "skate-runup");
    ContentCatalog plainList;
    plainList.scenes = scenesOf(skateStory, "skate-runup");
    const ContentCatalog empty;

    EXPECT_TRUE(builtInRuntime("skate-runup").supportsCatalog(storyList));
    // The same scenes in the plain list do not count for skate-runup, which reads only story
    // scenes.
    EXPECT_FALSE(builtInRuntime("skate-runup").supportsCatalog(plainList)); // only story scenes count
    EXPECT_FALSE(builtInRuntime("skate-runup").supportsCatalog(empty));
    // These two are accepted even with an empty catalog.
    for (const char* native : {"aying", "shiyue"})
        EXPECT_TRUE(builtInRuntime(native).supportsCatalog(empty)) << native;

    const Performer& inkball = roster("inkball");
    ContentCatalog inkballScenes;
    inkballScenes.performerScenes = scenesOf(inkball.sceneIDs, "inkball");
    EXPECT_TRUE(builtInRuntime("inkball").supportsCatalog(inkballScenes));
    // Dropping any one of inkball's scenes is enough to refuse the catalog.
    inkballScenes.performerScenes.pop_back();
    EXPECT_FALSE(builtInRuntime("inkball").supportsCatalog(inkballScenes));
}

TEST(BuiltInRuntimes, skateRunupIsSolvedExactlyWhenItsPairIsExchanged)
{
    const auto hero = test::skateHero().build();
    const PerformerRuntime runtime = builtInRuntime("skate-runup");
    ASSERT_TRUE(runtime.supportsSprite(*hero));
    std::vector<std::int64_t> swapped = storyOrder("skate-runup");
    // Exchanging the scenes at positions 1 and 2 is what solves the round; the unchanged story
    // order is expected to be unsolved. Swapping 3 and 4 as well still counts as solved, so only
    // that pair decides.
    std::swap(swapped[1], swapped[2]);
    std::vector<std::int64_t> alsoOthers = swapped;
    std::swap(alsoOthers[3], alsoOthers[4]);
    const std::vector<std::pair<std::vector<std::int64_t>, bool>> cases {
        {storyOrder("skate-runup"), false}, {swapped, true}, {alsoOthers, true}};
    for (const auto& [scenes, solved] : cases) {
        const auto choreography = runtime.makeChoreography(DesktopComposition {"skate-runup", {2, 3}, scenes}, hero);
        const auto* skate = dynamic_cast<const SkateRunupChoreography*>(choreography.get());
        ASSERT_TRUE(skate);
        EXPECT_EQ(skate->solved(), solved);
    }
}

TEST(BuiltInRuntimes, aHeroTheRuntimeRefusesGetsARestingChoreography)
{
    const auto foreign = test::FakeHeroBuilder().clip("walk", 3).build();
    for (const char* id : {"aying", "shiyue", "skate-runup", "mira", "inkball"}) {
        const PerformerRuntime runtime = builtInRuntime(id);
        EXPECT_FALSE(runtime.supportsSprite(*foreign)) << id;
        // Both a null hero and an unsupported one must still yield a choreography, and it must
        // route nowhere on a 3x3 stage.
        for (const auto& hero : {std::shared_ptr<const SpriteHero>(), foreign}) {
            const auto choreography = runtime.makeChoreography(DesktopComposition {id, {3, 3}, {}}, hero);
            ASSERT_TRUE(choreography) << id;
            EXPECT_TRUE(choreography->route(gridGeometry(3, 3)).empty()) << id;
        }
    }
}

// Installs a directory with the listings for the rest of the process.
void installListings(const std::vector<Json>& listings)
{
    test::VersionFolder version;
    version.listings = listings;
    // The index is written before install is handed the folder's path.
    version.writeIndex();
    PerformerDirectory::install(version.path(), {});
}

Json withGeometry(Json listing, const Json& layouts)
{
    // An engine geometry block that requires authored order and squareness within 0.02, and gives
    // its own refusal text.
    listing["engine"]["geometry"] = {{"authoredOrder", true}, {"squareTolerance", 0.02}, {"refusal", "不合适"}};
    listing["layouts"] = layouts;
    return listing;
}

// One listing and one lookup. found, performerName and clips describe the runtime expected, and
// each refusal field holds the text for that grid, with "" meaning accepted.
struct SelectionCase {
    std::string name;
    Json listing;
    std::string lookup;
    bool found = false;
    std::string performerName;
    bool clips = false;
    std::string refusalOn2x3, refusalOn3x3;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class DirectoryRuntimes : public testing::TestWithParam<SelectionCase> {};

TEST_P(DirectoryRuntimes, listingDecidesTheRuntime)
{
    const SelectionCase& c = GetParam();
    // Each case installs only its own listing before looking up.
    installListings({c.listing});
    const auto runtime = performerDirectoryRuntime(c.lookup);
    ASSERT_EQ(runtime.has_value(), c.found);
    if (!runtime)
        return;
    EXPECT_EQ(runtime->performer.name, c.performerName);
    EXPECT_EQ(runtime->clipsToWidgets, c.clips);
    EXPECT_EQ(refusalOf(*runtime, gridGeometry(2, 3)), c.refusalOn2x3);
    EXPECT_EQ(refusalOf(*runtime, gridGeometry(3, 3)), c.refusalOn3x3);
}

// Layouts say 2x3 while the story is a 3x3 of nine scenes with no pairs; storyGridWins shows the
// story's grid takes precedence.
Json storyListing(Json listing)
{
    listing["layouts"] = {"2x3"};
    listing["sceneIDs"] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    listing["story"] = {{"id", "tale"}, {"grid", "3x3"}, {"scenes", {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"pairs", Json::array()}};
    return listing;
}

Json clipping(Json listing)
{
    listing["engine"]["clipsToWidgets"] = true;
    return listing;
}

Json nativeKind(Json listing)
{
    listing["engine"]["kind"] = "native";
    return listing;
}

// A listing with an unsupported requirement hides even a built-in id. An unlisted built-in keeps
// its roster entry, and a native kind keeps the built-in record but needs a built-in id. A
// document listing of a built-in id takes the listing's name. "all" or empty layouts mean no grid,
// and otherwise the first layout is the grid.
INSTANTIATE_TEST_SUITE_P(Table, DirectoryRuntimes,
    testing::Values(SelectionCase {"unsupportedRequirement",
                        test::documentListing("mira", 0, {1}, {"core.timeline@1", "core.hologram@9"}), "mira", false, "", false, "", ""},
        SelectionCase {"unlistedBuiltInKeepsItsEntry", test::documentListing("newcomer", 0, {1}), "mira", true,
            roster("mira").name, false, "", ""},
        SelectionCase {"nativeKindKeepsBuiltInRecord", nativeKind(test::documentListing("aying", 0, {1})), "aying",
            true, "阿萤", false, "", "阿萤需要六个小组件，按故事顺序排列成三列两行。"},
        SelectionCase {"nativeKindOfUnknownId", nativeKind(test::documentListing("newcomer", 0, {1})), "newcomer",
            false, "", false, "", ""},
        SelectionCase {"documentOfBuiltInIdUsesListing", test::documentListing("inkball", 0, {1}), "inkball", true,
            "名字", false, "", ""},
        SelectionCase {"allLayoutsNoRequirement", withGeometry(test::documentListing("newcomer", 0, {1}), "all"),
            "newcomer", true, "名字", false, "", ""},
        SelectionCase {"emptyLayoutsNoRequirement",
            withGeometry(test::documentListing("newcomer", 0, {1}), Json::array()), "newcomer", true, "名字", false,
            "", ""},
        SelectionCase {"firstLayoutGivesGrid",
            withGeometry(test::documentListing("newcomer", 0, {1}), Json {"2x3", "3x3"}), "newcomer", true, "名字",
            false, "", "不合适"},
        SelectionCase {"storyGridWins",
            clipping(withGeometry(storyListing(test::documentListing("newcomer", 0, {})), Json {"2x3", "3x3"})),
            "newcomer", true, "名字", true, "不合适", ""}),
    test::NamedByContent());

struct RoundCase {
    std::string name;
    std::string performer;
    std::function<std::shared_ptr<const SpriteHero>()> hero;
    std::function<StageCast()> cast;
    std::function<bool(const Choreography&)> isKind;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class RoundsEndToEnd : public testing::TestWithParam<RoundCase> {};

// The path the stage takes: the runtime checks the sprites and the measured
// stage, makes the choreography, and the round it drives is played at a few
// instants.
TEST_P(RoundsEndToEnd, runtimeMakesAChoreographyWhoseRoundPlays)
{
    const RoundCase& c = GetParam();
    if (!test::directoryIsPristine())
        GTEST_SKIP() << "a directory was installed earlier in this process";
    const auto hero = c.hero();
    const StageCast cast = c.cast();
    // The stage is a plain grid of the cast's own shape, so every case expects no refusal.
    const StageGeometry geometry = gridGeometry(cast.grid.rows, cast.grid.columns);
    const PerformerRuntime runtime = builtInRuntime(c.performer);
    ASSERT_TRUE(runtime.supportsSprite(*hero));
    EXPECT_EQ(refusalOf(runtime, geometry), "");

    const auto choreography = runtime.makeChoreography(DesktopComposition {c.performer, cast.grid, cast.scenes}, hero);
    ASSERT_TRUE(choreography);
    EXPECT_TRUE(c.isKind(*choreography));
    // The plan turns the choreography, cast, stage and hero into timed entries; a round with no
    // entries or no duration could not be sampled.
    const RoundPlan plan = buildRoundPlan(*choreography, cast, geometry, hero);
    ASSERT_FALSE(plan.entries.empty());
    ASSERT_GT(plan.duration, 0);
    int drawn = 0;
    // Five instants from start to end inclusive. Frames with no clip draw nothing and are skipped,
    // but at least one must draw, and every clip drawn must be one the hero has.
    for (double fraction : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const HeroFrame frame = plan.frame(plan.duration * fraction).frame;
        if (frame.clip.empty())
            continue;
        ++drawn;
        EXPECT_TRUE(hero->clips.contains(frame.clip)) << frame.clip << " at " << fraction;
    }
    EXPECT_GT(drawn, 0);
}

template <class C>
std::function<bool(const Choreography&)> kind()
{
    // Matches the concrete class by dynamic_cast, so a subclass of C also passes.
    return [](const Choreography& choreography) { return dynamic_cast<const C*>(&choreography) != nullptr; };
}

// Both mira cases use the same runtime, and the hero decides the kind: an authored hero gets a
// DocumentChoreography and a free-route hero gets a FreeRouteChoreography.
INSTANTIATE_TEST_SUITE_P(EveryKind, RoundsEndToEnd,
    testing::Values(
        RoundCase {"document", "mira",
            [] { return test::authoredHero(test::decoded(test::authoredJson(3, 3))).build(); },
            [] { return test::gridCast(3, 3); }, kind<DocumentChoreography>()},
        RoundCase {"freeRoute", "mira",
            [] { return test::freeRouteHero(test::decoded(test::freeRouteJson())).build(); },
            [] { return test::gridCast(3, 3); }, kind<FreeRouteChoreography>()},
        RoundCase {"aying", "aying", [] { return test::ayingHero().build(); },
            [] { return test::ayingCast(storyOrder("aying")); }, kind<AyingChoreography>()},
        RoundCase {"shiyue", "shiyue", [] { return test::shiyueHero().build(); },
            [] { return test::shiyueCast(storyOrder("shiyue")); }, kind<ShiyueChoreography>()},
        RoundCase {"skateRunup", "skate-runup", [] { return test::skateHero().build(); },
            [] { return test::skateCast(storyOrder("skate-runup")); }, kind<SkateRunupChoreography>()}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
