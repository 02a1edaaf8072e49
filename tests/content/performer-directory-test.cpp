/*
 * Tests how performer listings from a version's directory file are parsed, checked and converted
 * into performers, and how installing a version replaces the process-wide roster, scene identities
 * and content copy. Each test builds directory JSON with the fixtures, writes it into a temporary
 * version folder and calls PerformerDirectory::install; later reads through performers(),
 * performer(id), listing(id) and Copy::text see the result. Installed state outlives each test in
 * the same process, so every test checks right after its own install. Content refusals raise
 * PerformerDirectoryError naming a listing id, scene key or the file, malformed JSON raises
 * JsonError, and either leaves the previous installation in place.
 */
#include "content-fixtures.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-text-bounds.h"
#include "content/performer-directory.h"
#include "tests/support/case-name.h"
#include "tests/support/temp-dir.h"
#include "text/builtin-text-tables.h"
#include "text/content-text-limits.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace pellowmar;
using pellowmar::test::makeDirectory;
using pellowmar::test::makeListing;
using pellowmar::test::makeScene;

namespace {

// A content version folder holding the given directory file (none when null).
class VersionFolder {
public:
    // Each instance owns its own temporary folder. Passing std::nullopt writes no directory file
    // at all, which install treats as a version without a directory and so brings back the
    // built-in roster; an empty directory instead empties the roster.
    explicit VersionFolder(const std::optional<Json>& directory)
    {
        if (directory)
            folder_.write("performer-directory.json", dumpJson(*directory));
    }
    const std::filesystem::path& path() const { return folder_.path(); }
    // Installs this folder into the process-wide directory; the scene catalog defaults to empty.
    void install(const std::vector<WorldScene>& scenes = {}) const { PerformerDirectory::install(path(), scenes); }
    // Lets a test place extra files, such as sprite folders and scene images, beside the directory
    // file.
    const test::TempDir& dir() const { return folder_; }

private:
    test::TempDir folder_;
};

// Returns the ids in the roster's own order, which the tests compare to check sorting and which
// performers were left out.
std::vector<std::string> performerIDs()
{
    std::vector<std::string> ids;
    // Held for the loop: a directory installed meanwhile replaces the list.
    const auto listed = PerformerDirectory::performers();
    for (const Performer& performer : *listed)
        ids.push_back(performer.id);
    return ids;
}

// Runs an action that must be refused and returns the refusal's subject. A PerformerDirectoryError
// of another kind fails the kind check but still yields its subject. Other exception types escape
// and fail the test. An action that completes records a failure and returns an empty string, so
// the caller's comparison fails as well.
std::string refusedSubject(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PerformerDirectoryError& error) {
        EXPECT_EQ(error.kind(), PerformerDirectoryError::Kind::invalid);
        return error.subject();
    }
    ADD_FAILURE() << "nothing was refused";
    return {};
}

} // namespace

// Removes each required member from a complete fixture listing in turn, then gives members a value
// of the wrong JSON shape, and expects PerformerListing::fromJson to throw JsonError every time.
TEST(PerformerListing, EveryRequiredMemberIsRequired)
{
    const Json listing = makeListing("pip");
    EXPECT_NO_THROW(PerformerListing::fromJson(listing));
    for (const char* member : {"id", "order", "name", "summary", "category", "layouts", "sprite", "clips", "portrait",
             "pixelArt", "sceneIDs", "aliases", "engine", "requires"}) {
        // A fresh copy on each pass, so exactly one member is missing at a time.
        Json missing = listing;
        missing.erase(member);
        EXPECT_THROW(PerformerListing::fromJson(missing), JsonError) << "without " << member;
    }
    const struct {
        const char* pointer;
        Json value;
    } wrongTypes[] = {
        {"/order", 1.5},
        {"/pixelArt", "yes"},
        {"/sceneIDs", Json::array({"5"})},
        {"/portrait", Json::object({{"clip", "walk"}})},
        {"/engine", Json::object({{"clipsToWidgets", true}})},
        {"/engine/geometry", Json::object({{"authoredOrder", true}, {"squareTolerance", 0.1}})},
        {"/story", Json::object({{"id", "s"}, {"grid", "2x2"}, {"scenes", Json::array()}})},
        {"/opening", Json::array({1.5})},
        {"/openingGrid", 3},
        {"/layouts", "3x3"},
        {"/layouts", Json::array({3})},
        {"/layouts", Json::object()},
    };
    for (const auto& c : wrongTypes) {
        Json broken = listing;
        // Assigning through a JSON pointer creates or replaces the member at that path, so
        // optional members such as story, opening and engine geometry are added with the wrong
        // shape.
        broken[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_THROW(PerformerListing::fromJson(broken), JsonError) << c.pointer << " = " << dumpJson(c.value);
    }
}

// Parsing keeps the listing's raw members; PerformerDirectory::performer then converts them. The
// expected name, summary, clips, portrait and aliases come from the makeListing fixture, and the
// engine settings come from the JSON set here.
TEST(PerformerListing, ConvertsToAPerformer)
{
    Json json = makeListing("pip");
    json["story"] = parseJson(R"({"id":"tale","grid":"2x2","scenes":[5,6,7,8],"pairs":[[1,2]]})");
    json["opening"] = Json::array({6, 5});
    json["openingGrid"] = "1x4";
    json["engine"] = parseJson(R"({"kind":"document","clipsToWidgets":true,
        "geometry":{"authoredOrder":true,"squareTolerance":0.05,"refusal":"不行"}})");
    const PerformerListing listing = PerformerListing::fromJson(json);
    EXPECT_EQ(listing.requirements, std::vector<std::string>{"walk"});
    EXPECT_TRUE(listing.engine.clipsToWidgetsOrFalse());
    ASSERT_TRUE(listing.engine.geometry);
    EXPECT_DOUBLE_EQ(listing.engine.geometry->squareTolerance, 0.05);
    EXPECT_EQ(listing.engine.geometry->refusal, "不行");

    const Performer performer = PerformerDirectory::performer(listing);
    EXPECT_EQ(performer.id, "pip");
    EXPECT_EQ(performer.name, "名字");
    EXPECT_EQ(performer.summary, "简介");
    EXPECT_EQ(performer.category, PerformerCategory::freePerformance);
    EXPECT_EQ(performer.layouts, (std::set<GridSize>{{2, 2}, {1, 4}}));
    EXPECT_EQ(performer.sprite, "Sprite");
    EXPECT_EQ(performer.clips, (std::vector<std::string>{"walk", "jump"}));
    EXPECT_EQ(performer.portrait, (Performer::Portrait{"walk", 3}));
    EXPECT_TRUE(performer.pixelArt);
    EXPECT_EQ(performer.story, (Story{"tale", {2, 2}, {5, 6, 7, 8}, {{1, 2}}}));
    // The performer keeps the listing's own sceneIDs, 5, 6 and 7; they are not merged with the
    // story's scenes 5 to 8.
    EXPECT_EQ(performer.sceneIDs, (std::vector<std::int64_t>{5, 6, 7}));
    EXPECT_EQ(performer.opening, (std::vector<std::int64_t>{6, 5}));
    EXPECT_EQ(performer.openingGrid, (GridSize{1, 4}));
    EXPECT_EQ(performer.searchAliases, std::vector<std::string>{"alias"});
}

// A layouts value of "all" parses to no list, and conversion widens it to every grid
// GridSize::all() yields, fifteen of them. An empty array converts to no layouts at all. An
// openingGrid of 3x4 converts to none instead of refusing the listing.
TEST(PerformerListing, OptionalMembersMayBeAbsent)
{
    Json json = makeListing("pip");
    json["layouts"] = "all";
    const PerformerListing listing = PerformerListing::fromJson(json);
    EXPECT_FALSE(listing.layouts);
    EXPECT_FALSE(listing.engine.clipsToWidgetsOrFalse());
    EXPECT_FALSE(listing.engine.geometry);
    const Performer performer = PerformerDirectory::performer(listing);
    EXPECT_EQ(std::vector<GridSize>(performer.layouts.begin(), performer.layouts.end()).size(), 15u);
    for (const GridSize& grid : GridSize::all())
        EXPECT_TRUE(performer.layouts.contains(grid)) << grid.id();
    EXPECT_FALSE(performer.story);
    EXPECT_FALSE(performer.opening);
    EXPECT_FALSE(performer.openingGrid);

    json["layouts"] = Json::array();
    EXPECT_TRUE(PerformerDirectory::performer(PerformerListing::fromJson(json)).layouts.empty());
    json["openingGrid"] = "3x4";
    EXPECT_FALSE(PerformerDirectory::performer(PerformerListing::fromJson(json)).openingGrid);
}

// Each case gives one member of an otherwise valid fixture a value that parses but breaks a
// conversion rule. The refusal's subject must equal the listing's id in every case, including the
// id cases, where the subject is the bad id itself, empty or 65 characters long. A 2x2 story has
// scene indices 0 to 3, so a pair naming 4, a negative index or a third entry of 9 lies outside
// it.
TEST(PerformerListing, ConversionRefusesWithTheListingId)
{
    const struct {
        const char* pointer;
        Json value;
        const char* why;
    } cases[] = {
        {"/category", "free", "unknown category"},
        {"/category", "自由演出", "category by label"},
        {"/id", "Pip", "upper-case id"},
        {"/id", "-pip", "id starting with a hyphen"},
        {"/id", std::string(65, 'p'), "65-character id"},
        {"/id", "", "empty id"},
        {"/layouts", Json::array({"2x2", "3x4"}), "layout of twelve cells"},
        {"/story", parseJson(R"({"id":"t","grid":"2y2","scenes":[5,6,7,8],"pairs":[]})"), "bad story grid"},
        {"/story", parseJson(R"({"id":"t","grid":"2x2","scenes":[5,6,7,8],"pairs":[[1,4]]})"), "pair past the end"},
        {"/story", parseJson(R"({"id":"t","grid":"2x2","scenes":[5,6,7,8],"pairs":[[-1,2]]})"), "negative pair"},
        {"/story", parseJson(R"({"id":"t","grid":"2x2","scenes":[5,6,7,8],"pairs":[[0,1,9]]})"), "long entry past the end"},
        {"/sprite", "../Other", "sprite folder outside the version"},
        {"/sprite", "/tmp/Sprite", "absolute sprite folder"},
        {"/sprite", "", "empty sprite folder"},
    };
    for (const auto& c : cases) {
        Json json = makeListing("pip");
        json[Json::json_pointer(c.pointer)] = c.value;
        const PerformerListing listing = PerformerListing::fromJson(json);
        EXPECT_EQ(refusedSubject([&] { PerformerDirectory::performer(listing); }), listing.id) << c.why;
    }
}

// The accepting side of the same rules: a 64-character id, an id that starts with a digit and
// holds a hyphen, a nested relative sprite folder, pairs on the last index together with a
// one-element entry, and a 1x1 story with no scenes.
TEST(PerformerListing, ConversionAcceptsTheLimits)
{
    const struct {
        const char* pointer;
        Json value;
    } cases[] = {
        {"/id", std::string(64, 'p')},
        {"/id", "7-up"},
        {"/sprite", "Sprites/Pip"},
        {"/story", parseJson(R"({"id":"t","grid":"2x2","scenes":[5,6,7,8],"pairs":[[2,3],[0]]})")},
        {"/story", parseJson(R"({"id":"t","grid":"1x1","scenes":[],"pairs":[]})")},
    };
    for (const auto& c : cases) {
        Json json = makeListing("pip");
        json[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_NO_THROW(PerformerDirectory::performer(PerformerListing::fromJson(json))) << dumpJson(c.value);
    }
    // A listing with no sceneIDs still converts when its story or its opening names scenes.
    Json storyWithoutScenes = makeListing("pip");
    storyWithoutScenes["sceneIDs"] = Json::array();
    storyWithoutScenes["story"] = parseJson(R"({"id":"t","grid":"1x1","scenes":[5],"pairs":[]})");
    EXPECT_NO_THROW(PerformerDirectory::performer(PerformerListing::fromJson(storyWithoutScenes)));
    Json openingOnly = makeListing("pip");
    openingOnly["sceneIDs"] = Json::array();
    openingOnly["opening"] = Json::array({5});
    EXPECT_NO_THROW(PerformerDirectory::performer(PerformerListing::fromJson(openingOnly)));
}

// Install leaves out a performer with no scenes to open with. Here that is "bare", with empty
// sceneIDs and no story or opening, and "hollow", whose empty opening array excludes it even
// though it has fixture sceneIDs. The rest keep their order values 0, 3 and 4. Leaving a performer
// out does not refuse the directory.
TEST(PerformerDirectory, PerformerWithoutScenesToOpenWithIsLeftOutAlone)
{
    Json noScenes = makeListing("bare", 1);
    noScenes["sceneIDs"] = Json::array();
    Json emptyOpening = makeListing("hollow", 2);
    emptyOpening["opening"] = Json::array();
    Json storyOnly = makeListing("told", 3);
    storyOnly["sceneIDs"] = Json::array();
    storyOnly["story"] = parseJson(R"({"id":"t","grid":"1x1","scenes":[5],"pairs":[]})");
    Json openingOnly = makeListing("opened", 4);
    openingOnly["sceneIDs"] = Json::array();
    openingOnly["opening"] = Json::array({5});

    VersionFolder folder(makeDirectory({makeListing("pip", 0), noScenes, emptyOpening, storyOnly, openingOnly}));
    folder.install();
    EXPECT_EQ(performerIDs(), (std::vector<std::string>{"pip", "told", "opened"}));
    EXPECT_FALSE(PerformerDirectory::performer("bare"));
    EXPECT_FALSE(PerformerDirectory::performer("hollow"));
    // The listing itself is still read, and converts on its own.
    ASSERT_TRUE(PerformerDirectory::listing("bare"));
    EXPECT_NO_THROW(PerformerDirectory::performer(*PerformerDirectory::listing("bare")));
}

// Orders tie at 1 for c and a, so the id decides and a comes first; b, with order 2, comes last.
TEST(PerformerListing, OrderIsByOrderThenId)
{
    VersionFolder folder(makeDirectory({makeListing("b", 2), makeListing("c", 1), makeListing("a", 1)}));
    folder.install();
    EXPECT_EQ(performerIDs(), (std::vector<std::string>{"a", "c", "b"}));
}

// Equality compares only ids: a different name and cleared sceneIDs still compare equal.
TEST(Performer, EqualityIsById)
{
    Performer a = Performer::builtIn()[0];
    Performer b = a;
    b.name = "other";
    b.sceneIDs.clear();
    EXPECT_EQ(a, b);
    b.id = "other";
    EXPECT_NE(a, b);
}

// The built-in roster answers before any install: thirteen performers, lookup by id is
// case-sensitive, and there is no listing or content copy. Story::shuffleRole answers from the
// built-in stories, giving a role to some scenes and none to scenes outside a story or unknown.
// Because installs persist in the process, the test skips once any has happened.
TEST(PerformerDirectory, BeforeAnyInstallationTheRosterAnswers)
{
    if (!test::directoryIsPristine())
        GTEST_SKIP() << "needs a process without installations";
    EXPECT_EQ(PerformerDirectory::performers()->size(), 13u);
    ASSERT_TRUE(PerformerDirectory::performer("mira"));
    EXPECT_EQ(PerformerDirectory::performer("mira")->name, "Mira");
    EXPECT_FALSE(PerformerDirectory::performer("Mira"));
    EXPECT_FALSE(PerformerDirectory::listing("mira"));
    EXPECT_FALSE(PerformerDirectory::contentCopy());

    const struct {
        std::int64_t scene;
        std::optional<Story::ShuffleRole> role;
    } roles[] = {
        {803, Story::ShuffleRole::pair},
        {802, Story::ShuffleRole::pair},
        {801, Story::ShuffleRole::fixed},
        {806, Story::ShuffleRole::fixed},
        {496188097002560, Story::ShuffleRole::pair}, // skate-runup gap-jump, position 1
        {201, std::nullopt},
        {462193540332713, std::nullopt},
        {999, std::nullopt},
    };
    for (const auto& c : roles)
        EXPECT_EQ(Story::shuffleRole(c.scene), c.role) << c.scene;
}

// Installing replaces the roster whole instead of merging. A built-in performer the directory
// omits, such as shiyue, disappears, and "mira" takes the fixture's name. An empty performers
// array gives an empty roster, not the built-in one.
TEST(PerformerDirectory, InstalledDirectoryReplacesTheRoster)
{
    VersionFolder partial(makeDirectory({makeListing("mira", 2), makeListing("pip", 1)}));
    partial.install();
    EXPECT_EQ(performerIDs(), (std::vector<std::string>{"pip", "mira"}));
    EXPECT_EQ(PerformerDirectory::performer("mira")->name, "名字");
    EXPECT_FALSE(PerformerDirectory::performer("shiyue"));
    ASSERT_TRUE(PerformerDirectory::listing("pip"));
    EXPECT_EQ(PerformerDirectory::listing("pip")->order, 1);
    EXPECT_FALSE(PerformerDirectory::listing("shiyue"));
    // Aying's story is gone with the roster, so its scenes have no badge.
    EXPECT_EQ(Story::shuffleRole(803), std::nullopt);

    VersionFolder empty(makeDirectory({}));
    empty.install();
    EXPECT_TRUE(PerformerDirectory::performers()->empty());
    EXPECT_FALSE(PerformerDirectory::performer("mira"));
    EXPECT_FALSE(PerformerDirectory::listing("pip"));
}

// The first version installs catalog scene 5 under the key pip/meadow. A later version without a
// directory file restores the built-in roster and drops listings and copy, yet its catalog is
// still installed. Scene 5 is gone, 201 and 900 take their catalog keys, 202 still answers from
// the built-in table, and idsByKey maps catalog keys back to ids.
TEST(PerformerDirectory, VersionWithoutDirectoryBringsTheRosterBackButInstallsItsScenes)
{
    VersionFolder withFile(makeDirectory({makeListing("pip")}));
    withFile.install({makeScene(5, "pip", "meadow")});
    EXPECT_EQ(SceneIdentity::identity(5), (SceneIdentity{"pip/meadow", "pip"}));

    VersionFolder withoutFile(std::nullopt);
    withoutFile.install({makeScene(201, "mira", "new-wave"), makeScene(900, "mira", "extra")});
    EXPECT_EQ(PerformerDirectory::performers()->size(), 13u);
    EXPECT_FALSE(PerformerDirectory::listing("pip"));
    EXPECT_FALSE(PerformerDirectory::contentCopy());
    EXPECT_EQ(SceneIdentity::identity(5), std::nullopt);
    // The catalog wins over the built-in table for an id both know.
    EXPECT_EQ(SceneIdentity::identity(201), (SceneIdentity{"mira/new-wave", "mira"}));
    EXPECT_EQ(SceneIdentity::identity(202), (SceneIdentity{"mira/cutout-garden", "mira"}));
    EXPECT_EQ(SceneIdentity::identity(900), (SceneIdentity{"mira/extra", "mira"}));
    const auto keys = SceneIdentity::idsByKey();
    EXPECT_EQ(keys.at("mira/new-wave"), 201);
    EXPECT_EQ(keys.at("mira/extra"), 900);
    EXPECT_FALSE(keys.contains("mira/ukiyo-wave"));
}

// A refused directory must leave the last good install untouched. That means its roster, its
// listings and its scene identities, and the scene catalog passed with the refused install must
// not be applied either. File-level rules, an unsupported format and a duplicate id, name the file
// as subject; a listing that fails conversion is named by its id.
TEST(PerformerDirectory, RefusedDirectoryLeavesThePreviousOneInPlace)
{
    VersionFolder good(makeDirectory({makeListing("pip")}));
    good.install({makeScene(5, "pip", "meadow")});

    Json formatTwo = makeDirectory({makeListing("zed")});
    formatTwo["format"] = 2;
    Json duplicate = makeDirectory({makeListing("zed"), makeListing("zed", 4)});
    Json badListing = makeDirectory({makeListing("zed"), makeListing("Bad")});
    const struct {
        Json directory;
        const char* subject;
    } refusals[] = {
        {formatTwo, "performer-directory.json"},
        {duplicate, "performer-directory.json"},
        {badListing, "Bad"},
    };
    for (const auto& c : refusals) {
        VersionFolder folder(c.directory);
        // The folder lives only for this pass, after its refusal is checked.
        EXPECT_EQ(refusedSubject([&] { folder.install({makeScene(6, "zed", "hill")}); }), c.subject);
    }

    Json missingCopy = makeDirectory({makeListing("zed")});
    missingCopy.erase("copy");
    Json copyNotText = makeDirectory({makeListing("zed")});
    copyNotText["copy"] = parseJson(R"({"名字":{"en":7}})");
    Json formatText = makeDirectory({});
    formatText["format"] = "1";
    // These inputs fail as JSON rather than as content: text that is not JSON, a non-object, empty
    // text, 200000 nested brackets, a directory without copy, a copy row holding a number, and a
    // format given as text. Each must throw JsonError.
    for (const std::string& text : {std::string("not json"), std::string("[]"), std::string(""),
             std::string(200000, '['), dumpJson(missingCopy), dumpJson(copyNotText), dumpJson(formatText)}) {
        test::TempDir folder;
        folder.write("performer-directory.json", text);
        EXPECT_THROW(PerformerDirectory::install(folder.path(), {makeScene(6, "zed", "hill")}), JsonError)
            << text.substr(0, 40);
    }

    // Checked after all ten refusals: pip and its scene 5 from the good install still answer, and
    // scene 6 from the refused catalogs never appeared.
    EXPECT_EQ(performerIDs(), std::vector<std::string>{"pip"});
    EXPECT_TRUE(PerformerDirectory::listing("pip"));
    EXPECT_EQ(SceneIdentity::identity(6), std::nullopt);
    EXPECT_EQ(SceneIdentity::identity(5), (SceneIdentity{"pip/meadow", "pip"}));
}

// The built-in scenes as a version's catalog lists them.
std::vector<WorldScene> builtInCatalog()
{
    // Rebuilds a catalog from SceneIdentity::legacyIDs by cutting each key after its first slash,
    // so pip/meadow gives the scene name meadow. A key without a slash gives npos + 1, which wraps
    // to 0 and keeps the whole key.
    std::vector<WorldScene> scenes;
    for (const auto& [id, identity] : SceneIdentity::legacyIDs()) {
        scenes.push_back(makeScene(id, identity.performer, identity.key.substr(identity.key.find('/') + 1)));
    }
    return scenes;
}

// A listing that names a scene the catalog gives to another performer is refused with that
// listing's id. This holds whether the scene is in sceneIDs, the story or the opening. A scene the
// catalog does not list at all is accepted.
TEST(PerformerDirectory, AListingThatClaimsAnotherPerformersScenesIsRefused)
{
    // Found by the directory fuzz target: "mira" lists aying's scenes, so an
    // arrangement of it could be saved but never read back.
    const std::string finding
        = readFile(std::filesystem::path(PELLOWMAR_CONTENT_FUZZ_FINDINGS) / "scenes-of-another-performer.json");
    VersionFolder good(makeDirectory({makeListing("pip")}));
    good.install({makeScene(5, "pip", "meadow"), makeScene(6, "pip", "hill"), makeScene(7, "pip", "lake")});
    {
        test::TempDir folder;
        folder.write("performer-directory.json", finding);
        // The built-in catalog is passed so that the stored file's scene ids resolve to the
        // performers the catalog gives them to.
        EXPECT_EQ(refusedSubject([&] { PerformerDirectory::install(folder.path(), builtInCatalog()); }), "mira");
        EXPECT_EQ(performerIDs(), std::vector<std::string> {"pip"});
    }

    // Where the foreign scene is named, and what the catalog says of it.
    const auto withStory = [](Json listing, std::vector<std::int64_t> scenes) {
        listing["category"] = "storyShuffle";
        listing["story"] = {{"id", "tale"}, {"grid", "1x4"}, {"scenes", scenes}, {"pairs", Json::array()}};
        return listing;
    };
    Json inOpening = makeListing("pip");
    inOpening["opening"] = {5, 8};
    const std::vector<WorldScene> catalog {makeScene(5, "pip", "meadow"), makeScene(6, "pip", "hill"),
        makeScene(7, "pip", "lake"), makeScene(8, "zed", "dune")};
    Json ownScenes = makeListing("pip");
    Json foreignScene = makeListing("pip");
    foreignScene["sceneIDs"] = {5, 6, 8};
    Json unknownScene = makeListing("pip");
    unknownScene["sceneIDs"] = {5, 6, 99};
    const struct {
        const char* name;
        Json listing;
        bool refused;
    } cases[] = {
        {"own scenes", ownScenes, false},
        {"a scene the catalog does not list", unknownScene, false},
        {"another performer's scene", foreignScene, true},
        {"another performer's scene in the story", withStory(makeListing("pip"), {5, 6, 7, 8}), true},
        {"another performer's scene in the opening", inOpening, true},
    };
    // zed owns scene 8 both in the catalog and in its own listing, so only pip's use of 8 is
    // foreign.
    Json zed = makeListing("zed", 1);
    zed["sceneIDs"] = {8};
    for (const auto& c : cases) {
        VersionFolder folder(makeDirectory({zed, c.listing}));
        if (c.refused)
            EXPECT_EQ(refusedSubject([&] { folder.install(catalog); }), "pip") << c.name;
        else
            EXPECT_NO_THROW(folder.install(catalog)) << c.name;
    }
}

// Sprite folders and scene images reached through symbolic links are judged by where the link
// resolves. A sprite link to a folder outside the version refuses the listing by its id. An image
// link outside refuses the scene key pip/meadow, whose image here is Design/meadow.png. Links that
// resolve inside the version install as usual.
TEST(PerformerDirectory, NamesThatLeaveTheVersionFolderThroughLinksAreRefused)
{
    test::TempDir outside;
    // The outside folder holds files that would satisfy the sprite and image checks if the links
    // were followed without regard to where they lead.
    outside.write("Sprite/manifest.json", "{}");
    outside.write("secret.png", "x");

    {
        VersionFolder folder(makeDirectory({makeListing("pip")}));
        std::filesystem::create_directory_symlink(outside / "Sprite", folder.path() / "Sprite");
        EXPECT_EQ(refusedSubject([&] { folder.install(); }), "pip");
    }
    {
        VersionFolder folder(makeDirectory({makeListing("pip")}));
        createDirectories(folder.path() / "Design");
        std::filesystem::create_symlink(outside / "secret.png", folder.path() / "Design/meadow.png");
        EXPECT_EQ(refusedSubject([&] { folder.install({makeScene(5, "pip", "meadow")}); }), "pip/meadow");
    }
    {
        // Links that stay inside the version are ordinary content.
        VersionFolder folder(makeDirectory({makeListing("pip")}));
        folder.dir().write("Shared/manifest.json", "{}");
        folder.dir().write("Design/real.png", "x");
        std::filesystem::create_directory_symlink(folder.path() / "Shared", folder.path() / "Sprite");
        std::filesystem::create_symlink(folder.path() / "Design/real.png", folder.path() / "Design/meadow.png");
        EXPECT_NO_THROW(folder.install({makeScene(5, "pip", "meadow")}));
        EXPECT_EQ(performerIDs(), std::vector<std::string>{"pip"});
    }
}

// A directory copy row replaces every language of the built-in row for the same source text. So
// 墨团, given only English, answers English for Japanese too. An unknown language code like xx is
// ignored instead of refusing the row. Rows the directory does not name keep their built-in text,
// and a version without a directory brings the built-in rows back.
TEST(PerformerDirectory, CopyRowsReplaceBuiltInRowsWhole)
{
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "すみだま");
    Json directory = makeDirectory({makeListing("inkball")});
    directory["copy"] = parseJson(R"({"墨团":{"en":"Ink"},"名字":{"fr":"Nom","xx":"ignored"}})");
    VersionFolder folder(directory);
    folder.install();
    ASSERT_TRUE(PerformerDirectory::contentCopy());
    EXPECT_EQ(Copy::text("墨团", UILanguage::en), "Ink");
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "Ink"); // the built-in Japanese row is hidden
    EXPECT_EQ(Copy::text("名字", UILanguage::fr), "Nom");
    EXPECT_EQ(Copy::text("阿萤", UILanguage::en), Copy{UILanguage::en}.text("阿萤")); // untouched rows stay

    VersionFolder withoutFile(std::nullopt);
    withoutFile.install();
    EXPECT_FALSE(PerformerDirectory::contentCopy());
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "すみだま");
}

namespace {

// A text of `bytes` bytes (rounded down to whole characters) that reads as
// Chinese, as a crafted name would.
std::string rowOf(std::size_t bytes)
{
    // Doubling reaches the length in few steps, and the resize cuts to whole characters. With the
    // three-byte 名, a request of 10 bytes gives 9. A request of 0 skips the loop and gives an
    // empty text.
    const std::size_t character = std::string_view("名").size();
    std::string row = "名";
    while (row.size() < bytes)
        row += row;
    row.resize(bytes / character * character);
    return row;
}

// The directory as a file, with `row` in place of the text "@row@": the JSON
// writer never walks the row.
std::string withRow(const Json& directory, const std::string& row)
{
    // Splicing the row into the dumped text spares the JSON library from building and escaping a
    // string of megabytes. The row needs no JSON escaping, being repeated 名, and the placeholder
    // must occur in the text, as only its first occurrence is replaced.
    std::string text = dumpJson(directory);
    const std::size_t at = text.find("@row@");
    return text.replace(at, 5, row);
}

// One row of a downloaded directory longer than any real text of its kind,
// planted in a directory of "inkball" (named 名字, summary 简介) and "pip".
struct OverlongRow {
    std::string name;
    // Zero in the table of overlongRows, which then sets the real sizes.
    std::size_t bytes;
    // Writes the given text where the row belongs; the test passes "@row@" and splices the real
    // row in afterwards.
    std::function<void(Json& directory, const std::string& row)> plant;
    std::function<void()> expectShown; // what the user sees instead
    std::string logged;                // what the log names
};

// Defined in the same namespace as OverlongRow, so gtest finds it by argument-dependent lookup and
// prints a parameter as its name and size rather than as raw bytes.
void PrintTo(const OverlongRow& row, std::ostream* out)
{
    *out << row.name << " of " << row.bytes;
}

std::vector<OverlongRow> overlongRows()
{
    // Reads the installed "inkball", while builtInInkball searches the built-in roster and
    // dereferences the result, so both need a performer of that id.
    const auto inkball = [] { return *PerformerDirectory::performer("inkball"); };
    const auto builtInInkball = [] {
        const auto& roster = Performer::builtIn();
        return *std::find_if(roster.begin(), roster.end(), [](const Performer& p) { return p.id == "inkball"; });
    };
    const auto copyRow = [](const char* source) {
        return [source](Json& directory, const std::string& row) { directory["copy"][source] = {{"en", row}}; };
    };
    // Each entry plants the row in one place and states what shows instead. An overlong listing
    // name falls back to the built-in name, or to the id for a new performer. A summary falls back
    // to the built-in summary, and an alias is dropped from the list. A copy translation leaves
    // the source text or the built-in translation, and a geometry refusal becomes
    // unnamedGeometryRefusal. An overlong copy source drops its row, and the log quotes only its
    // start.
    const std::vector<OverlongRow> rows {
        {"BuiltInPerformersName", 0, [](Json& d, const std::string& row) { d["performers"][0]["name"] = row; },
            [inkball] { EXPECT_EQ(inkball().name, "墨团"); }, "the name of performer \"inkball\""},
        {"NewPerformersName", 0, [](Json& d, const std::string& row) { d["performers"][1]["name"] = row; },
            [] { EXPECT_EQ(PerformerDirectory::performer("pip")->name, "pip"); }, "the name of performer \"pip\""},
        {"Summary", 0, [](Json& d, const std::string& row) { d["performers"][0]["summary"] = row; },
            [=] { EXPECT_EQ(inkball().summary, builtInInkball().summary); },
            "the summary of performer \"inkball\""},
        {"Alias", 0,
            [](Json& d, const std::string& row) { d["performers"][0]["aliases"] = {row, "ink"}; },
            [inkball] { EXPECT_EQ(inkball().searchAliases, std::vector<std::string> {"ink"}); },
            "an alias of performer \"inkball\""},
        {"CopyRowOfADownloadedName", 0, copyRow("名字"),
            [] { EXPECT_EQ(Copy::text("名字", UILanguage::en), "名字"); }, "the en text of the copy row \"名字\""},
        {"CopyRowOfABuiltInName", 0, copyRow("墨团"),
            [] { EXPECT_EQ(Copy::text("墨团", UILanguage::en), "Inkball"); }, "the en text of the copy row \"墨团\""},
        {"CopyRowOfASummary", 0, copyRow("简介"),
            [] { EXPECT_EQ(Copy::text("简介", UILanguage::en), "简介"); }, "the en text of the copy row \"简介\""},
        {"GeometryRefusal", 0,
            [](Json& d, const std::string& row) {
                d["performers"][0]["engine"]["geometry"]
                    = {{"authoredOrder", true}, {"squareTolerance", 0.02}, {"refusal", row}};
            },
            [] {
                const std::string refusal = PerformerDirectory::listing("inkball")->engine.geometry->refusal;
                EXPECT_EQ(refusal, unnamedGeometryRefusal);
                EXPECT_EQ(Copy::text(refusal, UILanguage::en), "This cast does not support this layout");
            },
            "the geometry refusal of performer \"inkball\""},
        {"CopyRowSource", 0,
            [](Json& d, const std::string& row) { d["copy"][row] = {{"en", "Name"}}; },
            [] { EXPECT_EQ(PerformerDirectory::contentCopy()->size(), Copy::contentTable().size()); },
            "the source text of a copy row \"名名名"},
    };
    std::vector<OverlongRow> cases;
    // A quarter of the file's cap of each, far longer than any real row; and
    // a row that fills a directory file to just under its cap, so that the
    // cap alone does not keep it out, of each way in: the listing, its
    // geometry and the copy.
    for (OverlongRow row : rows) {
        // A quarter of the cap is far above any text limit yet leaves the file well under the cap.
        row.bytes = PerformerDirectory::maxFileBytes / 4;
        cases.push_back(row);
        if (row.name == "NewPerformersName" || row.name == "CopyRowOfADownloadedName"
            || row.name == "GeometryRefusal") {
            // Leaving 64 KiB below the cap makes room for the rest of the directory, so the file
            // stays under maxFileBytes, as the test asserts.
            row.bytes = PerformerDirectory::maxFileBytes - (64 << 10);
            cases.push_back(std::move(row));
        }
    }
    return cases;
}

class OverlongDirectoryRows : public testing::TestWithParam<OverlongRow> { };

} // namespace

// Installs a directory holding one overlong row and checks that only that row is dropped. The
// fallback shows, both performers and the 阿萤 copy row are installed, and stderr names the row and
// its byte size in a short line.
TEST_P(OverlongDirectoryRows, AreNotUsedSoTheBuiltInOrTheSourceTextShows)
{
    const OverlongRow& c = GetParam();
    Json inkball = makeListing("inkball", 1);
    inkball["aliases"] = {"ink"};
    Json directory = makeDirectory({inkball, makeListing("pip", 2)});
    directory["copy"]["阿萤"] = {{"en", "Firefly"}};
    // The placeholder is planted before the row exists, so the JSON holds only five bytes there
    // until the splice.
    c.plant(directory, "@row@");
    const std::string row = rowOf(c.bytes);
    const test::TempDir folder;
    folder.write(std::string(PerformerDirectory::fileName), withRow(directory, row));
    // Guards the case itself: at or over the cap, install would refuse the whole file, as the next
    // test shows, and the per-row drop would go untested.
    ASSERT_LT(std::filesystem::file_size(folder / PerformerDirectory::fileName), PerformerDirectory::maxFileBytes);

    testing::internal::CaptureStderr();
    PerformerDirectory::install(folder.path(), {});
    const std::string log = testing::internal::GetCapturedStderr();

    c.expectShown();
    // The rest of the directory is installed as it came.
    EXPECT_EQ(performerIDs(), (std::vector<std::string> {"inkball", "pip"}));
    EXPECT_EQ(Copy::text("阿萤", UILanguage::en), "Firefly");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log.substr(0, 400);
    // row.size() rather than c.bytes, because rowOf rounds down to whole characters.
    EXPECT_NE(log.find(std::to_string(row.size()) + " bytes"), std::string::npos) << log.substr(0, 400);
    EXPECT_LT(log.size(), 400u) << "the log holds a line, never the row";
}

// Every case from overlongRows runs as its own instance, named by test::NamedByContent.
INSTANTIATE_TEST_SUITE_P(Rows, OverlongDirectoryRows, testing::ValuesIn(overlongRows()), test::NamedByContent());

// A row as long as the file may be makes the directory file larger than its
// limit: the file is refused before it is read, and the directory installed
// before stays.
TEST(PerformerDirectory, ARowOfTheFilesWholeCapIsRefusedWithTheFile)
{
    VersionFolder good(makeDirectory({makeListing("pip")}));
    good.install();
    // rowOf(maxFileBytes) alone fills the cap, so with the rest of the directory the file exceeds
    // it. Install must then throw FileError with EFBIG, not a JSON or content error, and pip from
    // the earlier install stays.
    Json directory = makeDirectory({makeListing("zed")});
    directory["performers"][0]["name"] = "@row@";
    const test::TempDir folder;
    folder.write(
        std::string(PerformerDirectory::fileName), withRow(directory, rowOf(PerformerDirectory::maxFileBytes)));
    try {
        PerformerDirectory::install(folder.path(), {});
        ADD_FAILURE() << "installed";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EFBIG);
    }
    EXPECT_EQ(performerIDs(), std::vector<std::string> {"pip"});
}

// A name or a name's translation may have a kilobyte; a summary or anything
// else the copy translates, four.
TEST(PerformerDirectory, EachKindOfTextHasItsOwnLimit)
{
    // Each kind has its own limit from longestContentText. A listing name may reach the name
    // limit; one byte more drops it back to the id, pip. A translation of a name source follows
    // the name limit, and a translation of other sources follows the larger prose limit, so a
    // summary translation of name + 1 bytes is kept. A translation over its limit drops the whole
    // copy row, its other languages too. The installed state is read after each VersionFolder is
    // destroyed.
    const std::size_t name = longestContentText(ContentTextKind::name);
    const std::size_t prose = longestContentText(ContentTextKind::prose);
    const auto installed = [](const std::string& listingName, const Json& copy) {
        Json listing = makeListing("pip");
        listing["name"] = listingName;
        Json directory = makeDirectory({listing});
        directory["copy"] = copy;
        VersionFolder folder(directory);
        folder.install();
    };
    installed(std::string(name, 'n'), Json::object());
    EXPECT_EQ(PerformerDirectory::performer("pip")->name, std::string(name, 'n'));
    installed(std::string(name + 1, 'n'), Json::object());
    EXPECT_EQ(PerformerDirectory::performer("pip")->name, "pip");

    installed("名字", {{"名字", {{"fr", std::string(name, 'f')}}}, {"简介", {{"fr", std::string(prose, 'f')}}}});
    EXPECT_EQ(Copy::text("名字", UILanguage::fr).size(), name);
    EXPECT_EQ(Copy::text("简介", UILanguage::fr).size(), prose);
    installed("名字", {{"名字", {{"fr", std::string(name + 1, 'f')}}}, {"简介", {{"fr", std::string(name + 1, 'f')}}}});
    EXPECT_EQ(Copy::text("名字", UILanguage::fr), "名字");
    EXPECT_EQ(Copy::text("简介", UILanguage::fr).size(), name + 1);
    installed("名字", {{"简介", {{"fr", std::string(prose + 1, 'f')}, {"de", "Kurz"}}}});
    EXPECT_EQ(Copy::text("简介", UILanguage::de), "简介") << "the row is dropped whole";
}

// The limits stay far above every text that ships: a name many times the
// longest built-in name, a description several times the longest one.
TEST(ContentTextLimits, LeaveAWideMarginOverEveryBuiltInText)
{
    // Multiplying keeps the margin check in integers. Every built-in name in every language, times
    // eight, must stay within the name limit. Every source and text of the built-in content
    // tables, times four, must stay within the prose limit.
    for (const UILanguage language : UILanguage::allCases()) {
        for (const Performer& performer : Performer::builtIn())
            EXPECT_LE(Copy::text(performer.name, language).size() * 8, longestContentText(ContentTextKind::name));
        for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(BuiltinTextTable::content, language))) {
            EXPECT_LE(source.size() * 4, longestContentText(ContentTextKind::prose)) << source;
            EXPECT_LE(text.size() * 4, longestContentText(ContentTextKind::prose)) << text;
        }
    }
}

// Performer::matches accepts queries that differ from a performer's texts in case, character
// width, spacing, hyphens, accents or script, such as a romanized spelling or kana. Results are
// collected in roster order and compared as lists. A query of zero matches gives an empty list. An
// empty or whitespace-only query matches every performer.
TEST(PerformerSearch, MatchesByFoldedAndTransliteratedText)
{
    const struct {
        const char* query;
        std::vector<std::string> matches;
    } cases[] = {
        {"MIRA", {"mira"}},
        {"ＭＩＲＡ", {"mira"}},
        {"m i r a", {"mira"}},
        {"motuan", {"inkball"}},
        {"つき", {"shiyue"}},
        {"ｼﾕｴ", {"shiyue"}},
        {"hel rider", {"hel-rider"}},
        {"Hél", {"hel-rider"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (const Performer& performer : Performer::builtIn()) {
            if (performer.matches(c.query))
                found.push_back(performer.id);
        }
        EXPECT_EQ(found, c.matches) << c.query;
    }
    for (const char* everything : {"", "   ", " \n\t"}) {
        for (const Performer& performer : Performer::builtIn())
            EXPECT_TRUE(performer.matches(everything)) << performer.id;
    }
}
