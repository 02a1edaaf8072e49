/*
 * Tests DesktopComposition: which performer, grid and scene list it accepts, when it is playable
 * against a catalog, how its JSON names scenes by performer/name keys, how a Story aligns scenes
 * across its pairs, and which opening composition a performer gets. A fixture writes a directory
 * of one free performer and five story performers into a temporary folder, then installs it with
 * the catalog's scenes so keys and identities resolve. One test instead needs a process in which
 * nothing has been installed yet and skips otherwise.
 */
#include "content-fixtures.h"

#include "base/json.h"
#include "content/desktop-composition.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

using namespace pellowmar;
using pellowmar::test::makeDirectory;
using pellowmar::test::makeListing;
using pellowmar::test::makeScene;

namespace {

using Ids = std::vector<std::int64_t>;

// A story performer's listing whose single layout is the story's grid; pairs hold grid positions,
// e.g. [[0,1]] lets the scenes at positions 0 and 1 exchange.
Json storyListing(const std::string& id, const std::string& grid, const Ids& scenes, const Json& pairs)
{
    Json listing = makeListing(id);
    listing["category"] = "storyShuffle";
    listing["layouts"] = Json::array({grid});
    listing["sceneIDs"] = scenes;
    listing["story"] = Json{{"id", id}, {"grid", grid}, {"scenes", scenes}, {"pairs", pairs}};
    return listing;
}

// Installs performers made for the validity rules, with scenes 1 to 7 of "tale"
// and "pip" in the catalog.
class InstalledContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        Json pip = makeListing("pip"); // free: layouts 2x2 and 1x4, scenes 5, 6, 7
        // The other stories tell scenes the catalog does not list, so that
        // none of them claims a scene of "tale".
        Json directory = makeDirectory({pip, storyListing("tale", "2x2", {1, 2, 3, 4}, parseJson("[[0,1]]")),
            storyListing("twice", "2x2", {11, 12, 13, 14}, parseJson("[[0,1],[2,3]]")),
            storyListing("triple", "2x2", {21, 22, 23, 24}, parseJson("[[0,1,2]]")),
            storyListing("line", "1x4", {31, 32, 33, 34}, Json::array()),
            storyListing("short", "2x2", {41, 42, 43}, parseJson("[[0,1]]"))});
        // The directory file goes into the same folder that install is given next.
        folder_.write("performer-directory.json", dumpJson(directory));
        // Scenes 1 to 6 sit in scenes and 7 in performerScenes, and allScenes hands both lists to
        // install; Playability later drops 7 alone.
        catalog_.scenes = {makeScene(1, "tale", "one"), makeScene(2, "tale", "two"), makeScene(3, "tale", "three"),
            makeScene(4, "tale", "four"), makeScene(5, "pip", "five"), makeScene(6, "pip", "six")};
        catalog_.performerScenes = {makeScene(7, "pip", "seven")};
        PerformerDirectory::install(folder_.path(), catalog_.allScenes());
    }

    test::TempDir folder_;
    ContentCatalog catalog_;
};

} // namespace

// Each row is performer, rows x columns grid and scene IDs. The list must hold exactly rows times
// columns scenes of that performer, e.g. 4 for 2x2, so 3, 5 or none fail. A story's list must be
// its story order, or that order with any listed pair exchanged. An entry of three positions never
// exchanges, a story without pairs is fixed, and "short" has 3 scenes for 4 cells.
TEST_F(InstalledContent, ValidityRules)
{
    const struct {
        DesktopComposition composition;
        bool valid;
        const char* why;
    } cases[] = {
        {{"pip", {2, 2}, {5, 6, 7, 5}}, true, "free performer, repeats allowed"},
        {{"pip", {1, 4}, {7, 7, 7, 7}}, true, "second layout"},
        {{"nobody", {2, 2}, {5, 6, 7, 5}}, false, "unknown performer"},
        {{"mira", {2, 2}, {201, 202, 203, 204}}, false, "built-in performer not in the directory"},
        {{"pip", {2, 3}, {5, 6, 7, 5, 6, 7}}, false, "grid not among the layouts"},
        {{"pip", {3, 4}, Ids(12, 5)}, false, "grid out of range"},
        {{"pip", {2, 2}, {5, 6, 7}}, false, "too few scenes"},
        {{"pip", {2, 2}, {5, 6, 7, 5, 6}}, false, "too many scenes"},
        {{"pip", {2, 2}, {}}, false, "no scenes"},
        {{"pip", {2, 2}, {5, 6, 7, 1}}, false, "scene of another performer"},
        {{"tale", {2, 2}, {1, 2, 3, 4}}, true, "story order"},
        {{"tale", {2, 2}, {2, 1, 3, 4}}, true, "pair exchanged"},
        {{"tale", {2, 2}, {1, 3, 2, 4}}, false, "positions that form no pair"},
        {{"tale", {2, 2}, {1, 1, 3, 4}}, false, "repeated scene"},
        {{"twice", {2, 2}, {12, 11, 14, 13}}, true, "both pairs exchanged"},
        {{"twice", {2, 2}, {11, 12, 14, 13}}, true, "second pair exchanged"},
        {{"triple", {2, 2}, {21, 22, 23, 24}}, true, "unusable pair, story order"},
        {{"triple", {2, 2}, {22, 21, 23, 24}}, false, "unusable pair cannot exchange"},
        {{"line", {1, 4}, {31, 32, 33, 34}}, true, "story without pairs"},
        {{"line", {1, 4}, {32, 31, 33, 34}}, false, "story without pairs is fixed"},
        {{"short", {2, 2}, {41, 42, 43, 41}}, false, "story shorter than its grid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.composition.isValid(), c.valid) << c.why;
}

TEST_F(InstalledContent, Playability)
{
    // Scenes 5, 6 and 7 all belong to pip; 7 is found only in performerScenes.
    const DesktopComposition valid{"pip", {2, 2}, {5, 6, 7, 5}};
    // The first argument must contain the composition's performer: {"pip"} passes with or without
    // others, while the empty set and {"tale"} alone fail.
    EXPECT_TRUE(valid.isPlayable({"pip"}, catalog_));
    EXPECT_TRUE(valid.isPlayable({"pip", "tale"}, catalog_));
    EXPECT_FALSE(valid.isPlayable({}, catalog_));
    EXPECT_FALSE(valid.isPlayable({"tale"}, catalog_));
    // Without performerScenes, scene 7 is missing from the catalog, so the same composition is no
    // longer playable.
    ContentCatalog withoutSeven = catalog_;
    withoutSeven.performerScenes.clear();
    EXPECT_FALSE(valid.isPlayable({"pip"}, withoutSeven));
    // A composition that fails validity, here three scenes for a 2x2 grid, is not playable either.
    EXPECT_FALSE((DesktopComposition{"pip", {2, 2}, {5, 6, 7}}.isPlayable({"pip"}, catalog_)));
}

TEST_F(InstalledContent, JsonFormNamesScenesByKey)
{
    const DesktopComposition composition{"tale", {2, 2}, {2, 1, 3, 4}};
    // Each scene ID is written as its performer/name key, e.g. 2 becomes tale/two, in grid order.
    const Json json = composition.toJson();
    EXPECT_EQ(dumpJson(json),
        R"({"performer":"tale","grid":{"rows":2,"columns":2},"sceneKeys":["tale/two","tale/one","tale/three","tale/four"]})");
    EXPECT_EQ(DesktopComposition::fromJson(json), composition);
    // The installed maps keep the built-in identities for older saves.
    EXPECT_EQ(DesktopComposition::fromJson(parseJson(
                  R"({"performer":"mira","grid":{"rows":1,"columns":1},"sceneKeys":["mira/ukiyo-wave"]})")),
        (DesktopComposition{"mira", {1, 1}, {201}}));

    // An empty key list reads without error, but the composition it gives fails isValid.
    const DesktopComposition empty
        = DesktopComposition::fromJson(parseJson(R"({"performer":"pip","grid":{"rows":2,"columns":2},"sceneKeys":[]})"));
    EXPECT_TRUE(empty.scenes.empty());
    EXPECT_FALSE(empty.isValid());

    // A key of another performer, or a name the installed maps lack, throws ProductError rather
    // than JsonError.
    for (const char* text : {
             R"({"performer":"tale","grid":{"rows":2,"columns":2},"sceneKeys":["tale/one","pip/five"]})",
             R"({"performer":"tale","grid":{"rows":2,"columns":2},"sceneKeys":["tale/one","tale/nine"]})",
         }) {
        EXPECT_THROW(DesktopComposition::fromJson(parseJson(text)), ProductError) << text;
    }
    // A missing performer, grid or sceneKeys, a key that is not a string, or a grid given as text
    // throws JsonError.
    for (const char* text : {
             R"({"grid":{"rows":2,"columns":2},"sceneKeys":[]})",
             R"({"performer":"tale","sceneKeys":[]})",
             R"({"performer":"tale","grid":{"rows":2,"columns":2}})",
             R"({"performer":"tale","grid":{"rows":2,"columns":2},"sceneKeys":[1]})",
             R"({"performer":"tale","grid":"2x2","sceneKeys":[]})",
         }) {
        EXPECT_THROW(DesktopComposition::fromJson(parseJson(text)), JsonError) << text;
    }
    // Writing needs a key for every scene, so a scene ID with no key makes toJson throw
    // ProductError of kind invalidComposition.
    try {
        (DesktopComposition{"pip", {1, 2}, {5, 424242}}).toJson();
        ADD_FAILURE() << "a scene without identity was written";
    } catch (const ProductError& error) {
        EXPECT_EQ(error.kind(), ProductError::Kind::invalidComposition);
    }
}

TEST(DesktopCompositionKeys, BeforeAnyInstallationOnlyBuiltInKeysTranslate)
{
    // An earlier installation in this process would add keys such as mira/new-scene, which this
    // test expects to be refused at first.
    if (!test::directoryIsPristine())
        GTEST_SKIP() << "needs a process without installations";
    const char* builtIn = R"({"performer":"aying","grid":{"rows":2,"columns":3},
        "sceneKeys":["aying/rooftop-shrine","aying/windy-bridge","aying/boiler-room","aying/grandmas-door","aying/leaking-corridor","aying/bamboo-lightwell"]})";
    const DesktopComposition aying = DesktopComposition::fromJson(parseJson(builtIn));
    // Keys translate one by one in the listed order, so the fourth key, grandmas-door, becomes 806
    // and the sixth, bamboo-lightwell, 804.
    EXPECT_EQ(aying.scenes, (Ids{801, 802, 803, 806, 805, 804}));
    EXPECT_TRUE(aying.isValid()); // aying's pair (1, 2) exchanged
    // Before any installation, an unknown mira name and a key of aying under mira both throw
    // ProductError.
    EXPECT_THROW(DesktopComposition::fromJson(parseJson(
                     R"({"performer":"mira","grid":{"rows":1,"columns":1},"sceneKeys":["mira/new-scene"]})")),
        ProductError);
    EXPECT_THROW(DesktopComposition::fromJson(parseJson(
                     R"({"performer":"mira","grid":{"rows":1,"columns":1},"sceneKeys":["aying/boiler-room"]})")),
        ProductError);

    test::TempDir version;
    // Once a version installs scene 900 as mira/new-scene, the key refused above translates.
    PerformerDirectory::install(version.path(), {makeScene(900, "mira", "new-scene")});
    EXPECT_EQ(DesktopComposition::fromJson(parseJson(
                  R"({"performer":"mira","grid":{"rows":1,"columns":1},"sceneKeys":["mira/new-scene"]})"))
                  .scenes,
        Ids{900});
}

// alignedScenes starts from base and walks the pairs; entries that are not two positions, or that
// point outside the lists, are skipped. A pair takes both positions from preferred if it has
// base's length and holds the same two scenes there as base, else from alternate under the same
// test, else keeps base. The comparison is always against base: with pairs {0,1} and {1,2} and
// preferred 2,1,3,4, the first pair gives 2,1, and the second compares base's 2,3 with 1,3, fails
// and writes 2,3, giving 2,2,3,4.
TEST(StoryAlignment, PairsTakeFromPreferredThenAlternateThenBase)
{
    const Ids base{1, 2, 3, 4};
    const struct {
        std::vector<Ids> pairs;
        Ids preferred;
        Ids alternate;
        Ids expected;
        const char* why;
    } cases[] = {
        {{}, {9, 9, 9, 9}, {}, {1, 2, 3, 4}, "no pairs returns the base"},
        {{{0, 1}}, {2, 1, 3, 4}, {}, {2, 1, 3, 4}, "preferred exchange"},
        {{{0, 1}}, {2, 1, 4, 3}, {}, {2, 1, 3, 4}, "only pair positions are taken"},
        {{{0, 1}}, {5, 1, 3, 4}, {2, 1, 3, 4}, {2, 1, 3, 4}, "alternate when preferred has other scenes"},
        {{{0, 1}}, {2, 1, 3}, {1, 2, 3, 4}, {1, 2, 3, 4}, "preferred of another length is skipped"},
        {{{0, 1}}, {5, 6, 3, 4}, {7, 8, 3, 4}, {1, 2, 3, 4}, "neither list fits"},
        {{{0, 1, 2}}, {2, 1, 3, 4}, {}, {1, 2, 3, 4}, "entry of three positions is ignored"},
        {{{0, 1}, {1, 2}}, {2, 1, 3, 4}, {}, {2, 2, 3, 4}, "later pair overrides a shared position"},
        {{{0, 1}, {1, 2}}, {2, 3, 1, 4}, {}, {1, 2, 3, 4}, "base pair set is from the base"},
        {{{0, 9}}, {4, 2, 3, 1}, {}, {1, 2, 3, 4}, "position outside the lists is skipped"},
    };
    for (const auto& c : cases) {
        const Story story{"s", {2, 2}, base, c.pairs};
        EXPECT_EQ(story.alignedScenes(base, c.preferred, c.alternate), c.expected) << c.why;
    }
}

// The grid is the opening grid if it is among the layouts, else 2x2 if allowed, else the first
// layout in set order, and 2x2 when there are no layouts or only an invalid one like 3x4. The
// scene list, the opening list or else sceneIDs, repeats cyclically to fill the grid, e.g. 5,6,7
// fills a 1x4 as 5,6,7,5. When neither source holds scenes the list stays empty.
TEST(OpeningArrangement, GridAndScenesFollowThePreferences)
{
    const auto free = [](std::set<GridSize> layouts, Ids scenes, std::optional<GridSize> openingGrid = std::nullopt,
                          std::optional<Ids> opening = std::nullopt) {
        Performer performer;
        performer.id = "pip";
        performer.layouts = std::move(layouts);
        performer.sceneIDs = std::move(scenes);
        performer.openingGrid = openingGrid;
        performer.opening = std::move(opening);
        return performer;
    };
    const struct {
        Performer performer;
        DesktopComposition expected;
        const char* why;
    } cases[] = {
        {free({{1, 4}, {2, 3}}, {5, 6, 7}), {"pip", {1, 4}, {5, 6, 7, 5}}, "first allowed grid"},
        {free({{1, 4}, {2, 3}}, {5, 6, 7}, GridSize{3, 3}), {"pip", {1, 4}, {5, 6, 7, 5}}, "opening grid not allowed"},
        {free({{2, 3}, {2, 2}}, {1, 2}, GridSize{2, 3}, Ids{1, 2}), {"pip", {2, 3}, {1, 2, 1, 2, 1, 2}},
            "opening grid and list"},
        {free({{2, 2}, {1, 4}}, {5}), {"pip", {2, 2}, {5, 5, 5, 5}}, "2x2 preferred"},
        {free({}, {5, 6}), {"pip", {2, 2}, {5, 6, 5, 6}}, "no layouts"},
        {free({{3, 4}}, {5}, GridSize{3, 4}), {"pip", {2, 2}, {5, 5, 5, 5}}, "invalid opening grid"},
        {free({{1, 1}}, {}, std::nullopt, Ids{}), {"pip", {1, 1}, {}}, "no scene source gives no scenes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopComposition::opening(c.performer), c.expected) << c.why;

    // Every built-in performer with a story opens on the story's grid and scenes unchanged, with
    // no pair exchanged.
    for (const Performer& performer : Performer::builtIn()) {
        const DesktopComposition opening = DesktopComposition::opening(performer);
        if (performer.story) {
            EXPECT_EQ(opening.grid, performer.story->grid) << performer.id;
            EXPECT_EQ(opening.scenes, performer.story->scenes) << performer.id;
        }
    }
    // The first built-in performer is mira, opening on a 2x2 grid with scenes 201 to 204.
    EXPECT_EQ(DesktopComposition::opening(Performer::builtIn()[0]),
        (DesktopComposition{"mira", {2, 2}, {201, 202, 203, 204}}));
}
