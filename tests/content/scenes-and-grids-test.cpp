/*
 * Checks the content model: which grid sizes exist and which are valid, how grids read from text
 * and JSON, the rules a WorldScene's key, picture path and occlusion masks must meet, and how a
 * ContentCatalog reads, writes, pools and indexes its three scene lists. Most tests are tables of
 * cases looped in order, with each case's text or reason added to the failure message so a failing
 * row can be told apart. Scenes come from the scene helper, so each case changes only the field it
 * is about. The last test checks that performer categories round-trip through their raw texts and
 * case names.
 */
#include "content/content-catalog.h"
#include "base/json.h"
#include "content/catalog-scene-index.h"
#include "content/grid-size.h"
#include "content/performer-category.h"
#include "content/world-scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pellowmar;

namespace {

// Fills name, style, description, category and the picture "garden.png" with fixed values and
// leaves the last member empty, which the JSON test shows is written as no occlusionMasks at all;
// a case then changes id, key or performer, or one field directly.
WorldScene scene(std::int64_t id, std::string key, std::string performer)
{
    return {id, std::move(key), std::move(performer), "Name", "Style", "Description", "Category", "garden.png", {}};
}

// Joins ids with single spaces so one string comparison checks both content and order: {2x2, 1x4}
// gives "2x2 1x4".
std::string ids(const std::vector<GridSize>& grids)
{
    std::string text;
    for (const GridSize& grid : grids)
        text += (text.empty() ? "" : " ") + grid.id();
    return text;
}

} // namespace

TEST(GridSize, FixedListsKeepTheirOrder)
{
    EXPECT_EQ(ids(GridSize::all()), "1x1 1x2 1x3 1x4 1x5 1x6 2x1 2x2 2x3 2x4 3x1 3x2 3x3 4x1 4x2");
    // all() runs by rows, then by columns; presets() and custom() together hold all fifteen, four
    // and eleven, with custom() keeping all()'s order.
    EXPECT_EQ(ids(GridSize::presets()), "2x2 1x4 2x3 3x3");
    EXPECT_EQ(ids(GridSize::custom()), "1x1 1x2 1x3 1x5 1x6 2x1 2x4 3x1 3x2 4x1 4x2");
    for (const GridSize& grid : GridSize::all())
        EXPECT_TRUE(grid.isValid()) << grid.id();
}

TEST(GridSize, ValidityWalksTheLimits)
{
    // Rows -1 to 6 down, columns -1 to 8 across; + is a valid grid. The fifteen
    // valid ones are exactly GridSize::all().
    const char* const expected[] = {
        "..........", // -1
        "..........", //  0
        "..++++++..", //  1: 1x1 .. 1x6
        "..++++....", //  2: 2x1 .. 2x4
        "..+++.....", //  3: 3x1 .. 3x3
        "..++......", //  4: 4x1, 4x2
        "..........", //  5
        "..........", //  6
    };
    for (std::int64_t rows = -1; rows <= 6; ++rows) {
        for (std::int64_t columns = -1; columns <= 8; ++columns) {
            // Both loops start at -1, so the table is read one place on: rows 2 and columns 3 read
            // expected[3][4], which is '+'.
            const bool valid = expected[rows + 1][columns + 1] == '+';
            // The extra parentheses stop the comma in the braces from splitting the macro's
            // arguments.
            EXPECT_EQ((GridSize{rows, columns}.isValid()), valid) << rows << "x" << columns;
        }
    }
    EXPECT_TRUE((GridSize{3, 3}.isValid()));
    // These repeat table entries, with the cell count added to the failure message.
    EXPECT_FALSE((GridSize{3, 4}.isValid())) << "twelve cells";
    EXPECT_FALSE((GridSize{2, 5}.isValid())) << "ten cells";
    EXPECT_FALSE((GridSize{1, 7}.isValid()));
    EXPECT_FALSE((GridSize{5, 1}.isValid()));
}

TEST(GridSize, TextIdAndJsonRoundTrip)
{
    EXPECT_EQ((GridSize{3, 2}.id()), "3x2");
    const GridSize grid{2, 3};
    // Compared as exact text, so rows must be written before columns.
    EXPECT_EQ(dumpJson(grid.toJson()), R"({"rows":2,"columns":3})");
    // Reading goes by key name, so member order does not matter and an unknown member such as
    // "extra" is passed over.
    EXPECT_EQ(GridSize::fromJson(parseJson(R"({"columns":3,"rows":2,"extra":true})")), grid);
    // A missing member, a fractional number and a number given as a string each throw, rather than
    // being defaulted or converted.
    EXPECT_THROW(GridSize::fromJson(parseJson(R"({"rows":2})")), JsonError);
    EXPECT_THROW(GridSize::fromJson(parseJson(R"({"rows":2.5,"columns":3})")), JsonError);
    EXPECT_THROW(GridSize::fromJson(parseJson(R"({"rows":"2","columns":3})")), JsonError);
}

// The cases show that pieces which are not whole numbers are passed over (a letter, an empty
// piece, a number too large to hold), while a third number ("3x3x3") or a space in a piece ("2
// x3") rejects the text. Text that reads but names an invalid grid, such as 3x4 or -1x3, also
// gives nullopt.
TEST(GridSize, ReadsGridTexts)
{
    const struct {
        const char* text;
        std::optional<GridSize> grid;
    } cases[] = {
        {"3x3", GridSize{3, 3}},
        {"2x3x", GridSize{2, 3}},
        {"x2x3", GridSize{2, 3}},
        {"2xax3", GridSize{2, 3}},
        {"2xx3", GridSize{2, 3}},
        {"+2x3", GridSize{2, 3}},
        {"4x2", GridSize{4, 2}},
        {"3x4", std::nullopt},
        {"0x3", std::nullopt},
        {"5x1", std::nullopt},
        {"1x7", std::nullopt},
        {"-1x3", std::nullopt},
        {"3", std::nullopt},
        {"3x3x3", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"2 x3", std::nullopt},
        {"99999999999999999999x2x3", GridSize{2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridSize::fromText(c.text), c.grid) << '"' << c.text << '"';
}

TEST(WorldScene, ValidityRules)
{
    // By these cases a key is exactly the performer, one slash and a slug. The slug must start
    // with a lower-case letter. The performer may start with a digit but not a hyphen or capital.
    // Each part may be at most 64 characters, and the id must be above zero.
    const struct {
        WorldScene scene;
        bool valid;
        const char* why;
    } cases[] = {
        {scene(7, "mira/cutout-garden", "mira"), true, "ordinary scene"},
        {scene(0, "mira/cutout-garden", "mira"), false, "id 0"},
        {scene(-3, "mira/cutout-garden", "mira"), false, "negative id"},
        {scene(7, "mira/cutout-garden", "yuzu"), false, "key of another performer"},
        {scene(7, "mira/cutout/garden", "mira"), false, "three pieces"},
        {scene(7, "mira//garden", "mira"), false, "two slashes in a row"},
        {scene(7, "mira/", "mira"), false, "empty slug"},
        {scene(7, "/garden", ""), false, "key starting with a slash"},
        {scene(7, "mira", "mira"), false, "no slash"},
        {scene(7, "mira/9lives", "mira"), false, "slug starting with a digit"},
        {scene(7, "mira/-x", "mira"), false, "slug starting with a hyphen"},
        {scene(7, "mira/Garden", "mira"), false, "upper-case slug"},
        {scene(7, "7mira/a", "7mira"), true, "performer starting with a digit"},
        {scene(7, "-mira/a", "-mira"), false, "performer starting with a hyphen"},
        {scene(7, "Mira/a", "Mira"), false, "upper-case performer"},
        {scene(7, std::string(64, 'a') + "/a", std::string(64, 'a')), true, "64-character performer"},
        {scene(7, std::string(65, 'a') + "/a", std::string(65, 'a')), false, "65-character performer"},
        {scene(7, "mira/" + std::string(64, 'a'), "mira"), true, "64-character slug"},
        {scene(7, "mira/" + std::string(65, 'a'), "mira"), false, "65-character slug"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.scene.isValid(), c.valid) << c.why;
}

TEST(WorldScene, PictureMustStayInsideTheDesignFolder)
{
    // The picture path must be relative and must not end up above the design folder: "./" is
    // allowed, but an empty path, an absolute path or one whose ".." steps climb out fails, even
    // after going down into a subfolder first.
    const struct {
        const char* file;
        bool valid;
    } cases[] = {
        {"garden.png", true},
        {"mira/garden.png", true},
        {"./garden.png", true},
        {"", false},
        {"/etc/passwd", false},
        {"../catalog.json", false},
        {"mira/../../secret.png", false},
    };
    for (const auto& c : cases) {
        WorldScene s = scene(7, "mira/garden", "mira");
        s.file = c.file;
        EXPECT_EQ(s.isValid(), c.valid) << c.file;
    }
}

TEST(WorldScene, OcclusionMaskRules)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    using Masks = WorldScene::OcclusionMasks;
    // The triangle touches 0 and 1 on both axes, so both ends of the range are allowed.
    const WorldScene::Polygon triangle{{0, 0}, {0.5, 1.0}, {1, 0}};
    // By these rows an absent or empty map passes. Each mask needs a non-empty name and at least
    // one polygon, each polygon at least three points, and each point exactly two finite numbers
    // within 0 to 1. Any one bad mask fails the whole set.
    const struct {
        std::optional<Masks> masks;
        bool valid;
        const char* why;
    } cases[] = {
        {std::nullopt, true, "no masks"},
        {Masks{}, true, "empty mask map"},
        {Masks{{"front", {triangle}}}, true, "point on the edge"},
        {Masks{{"front", {triangle, triangle}}, {"back", {triangle}}}, true, "two masks"},
        {Masks{{"", {triangle}}}, false, "empty name"},
        {Masks{{"front", {}}}, false, "mask without polygons"},
        {Masks{{"front", {{{0, 0}, {1, 1}}}}}, false, "polygon of two points"},
        {Masks{{"front", {{{0, 0}, {0.5, 1.0000001}, {1, 0}}}}}, false, "just above 1"},
        {Masks{{"front", {{{0, 0}, {-0.1, 0.2}, {1, 0}}}}}, false, "negative"},
        {Masks{{"front", {{{0, 0}, {0.5, 0.5, 0.5}, {1, 0}}}}}, false, "point of three numbers"},
        {Masks{{"front", {{{0, 0}, {0.5}, {1, 0}}}}}, false, "point of one number"},
        {Masks{{"front", {{{0, 0}, {inf, 0}, {1, 0}}}}}, false, "infinite"},
        {Masks{{"front", {{{0, 0}, {nan, 0}, {1, 0}}}}}, false, "not a number"},
        {Masks{{"front", {triangle}}, {"back", {{{0, 0}, {1.2, 0}, {1, 0}}}}}, false, "second mask fails"},
    };
    for (const auto& c : cases) {
        WorldScene s = scene(7, "mira/garden", "mira");
        s.occlusionMasks = c.masks;
        EXPECT_EQ(s.hasValidOcclusionMasks(), c.valid) << c.why;
    }
}

TEST(WorldScene, JsonFormRoundTripsAndLeavesOutAbsentMasks)
{
    const WorldScene plain = scene(7, "mira/garden", "mira");
    // Compared as exact text: members come in this fixed order, and absent masks leave no
    // occlusionMasks key.
    EXPECT_EQ(dumpJson(plain.toJson()),
        R"({"id":7,"key":"mira/garden","performer":"mira","name":"Name","style":"Style","description":"Description","category":"Category","file":"garden.png"})");
    EXPECT_EQ(WorldScene::fromJson(plain.toJson()), plain);

    WorldScene masked = plain;
    masked.occlusionMasks = WorldScene::OcclusionMasks{{"front", {{{0, 0}, {0.5, 1}, {1, 0}}}}};
    // Going through dumped and parsed text checks that masks survive serialisation, not only the
    // in-memory Json.
    EXPECT_EQ(WorldScene::fromJson(parseJson(dumpJson(masked.toJson()))), masked);

    Json withNull = plain.toJson();
    // An explicit null reads back as absent masks, equal to the scene that never had them.
    withNull["occlusionMasks"] = nullptr;
    EXPECT_EQ(WorldScene::fromJson(withNull), plain);
}

TEST(WorldScene, ReadingFailsAsAWhole)
{
    const Json good = scene(7, "mira/garden", "mira").toJson();
    // Each required member is tried both missing and as an array; either one throws, so no partial
    // scene is ever returned.
    for (const char* member : {"id", "key", "performer", "name", "style", "description", "category", "file"}) {
        Json missing = good;
        missing.erase(member);
        EXPECT_THROW(WorldScene::fromJson(missing), JsonError) << "without " << member;
        Json wrongType = good;
        wrongType[member] = Json::array();
        EXPECT_THROW(WorldScene::fromJson(wrongType), JsonError) << member << " as an array";
    }
    Json fractional = good;
    fractional["id"] = 7.5;
    EXPECT_THROW(WorldScene::fromJson(fractional), JsonError);
    Json badMask = good;
    // Point coordinates given as strings make the whole scene fail to read, not just that mask.
    badMask["occlusionMasks"] = parseJson(R"({"front":[[["0","0"]]]})");
    EXPECT_THROW(WorldScene::fromJson(badMask), JsonError);
}

TEST(ContentCatalog, CatalogFileReadsAndWritesOnlyScenes)
{
    // The file's "version" member is not needed to read it and is not written back.
    const Json file = parseJson(R"({"version":3,"scenes":[)" + dumpJson(scene(1, "mira/a", "mira").toJson()) + "]}");
    ContentCatalog catalog = ContentCatalog::fromJson(file);
    ASSERT_EQ(catalog.scenes.size(), 1u);
    EXPECT_TRUE(catalog.storyScenes.empty());
    EXPECT_TRUE(catalog.performerScenes.empty());
    // This story scene never reaches the output below, since toJson writes only the scenes list.
    catalog.storyScenes.push_back(scene(2, "mira/b", "mira"));
    EXPECT_EQ(dumpJson(catalog.toJson()), "{\"scenes\":[" + dumpJson(catalog.scenes[0].toJson()) + "]}");

    Json noFile = scene(1, "mira/a", "mira").toJson();
    noFile.erase("file");
    // One unreadable scene fails the whole catalog, and a file with no "scenes" fails too.
    EXPECT_THROW(ContentCatalog::fromJson(Json{{"scenes", Json::array({noFile})}}), JsonError);
    EXPECT_THROW(ContentCatalog::fromJson(parseJson("{}")), JsonError);
    // StoryListing needs "scenes" to be an array, and reads the same scenes as the catalog does.
    EXPECT_THROW(ContentCatalog::StoryListing::fromJson(parseJson(R"({"scenes":{}})")), JsonError);
    EXPECT_EQ(ContentCatalog::StoryListing::fromJson(file).scenes, catalog.scenes);
}

TEST(ContentCatalog, PoolAndContainsSearchAllThreeLists)
{
    ContentCatalog catalog;
    catalog.scenes = {scene(1, "mira/a", "mira")};
    catalog.storyScenes = {scene(2, "mira/b", "mira")};
    catalog.performerScenes = {scene(3, "mira/c", "mira")};
    // The pool is scenes, then storyScenes, then performerScenes, each in its own order, as the
    // ids 1, 2, 3 show.
    const auto pool = catalog.allScenes();
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool[0].id, 1);
    EXPECT_EQ(pool[1].id, 2);
    EXPECT_EQ(pool[2].id, 3);
    for (std::int64_t id : {1, 2, 3})
        EXPECT_TRUE(catalog.contains(id)) << id;
    EXPECT_FALSE(catalog.contains(4));
}

// The index answers as a search of the pool from the front: an id listed
// twice, in one list or in two, is the first of them.
TEST(CatalogSceneIndex, FindsThePoolsFirstSceneOfEachID)
{
    ContentCatalog catalog;
    catalog.scenes = {scene(1, "mira/a", "mira"), scene(2, "mira/b", "mira"), scene(1, "mira/a2", "mira")};
    catalog.storyScenes = {scene(2, "mira/b2", "mira"), scene(3, "mira/c", "mira")};
    catalog.performerScenes = {scene(3, "mira/c2", "mira"), scene(4, "mira/d", "mira")};
    const CatalogSceneIndex index(catalog);
    // Id 1 is listed twice in scenes, id 2 in scenes and story, id 3 in story and performer; each
    // answer is the entry that comes earlier in the pool.
    for (const auto& [id, key] : std::vector<std::pair<std::int64_t, std::string>> {
             {1, "mira/a"}, {2, "mira/b"}, {3, "mira/c"}, {4, "mira/d"}}) {
        const WorldScene* found = index.find(id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->key, key);
    }
    EXPECT_EQ(index.find(5), nullptr);
}

TEST(PerformerCategory, RawTextsAndCaseNames)
{
    // There are three categories, with freePerformance first and storyShuffle last.
    ASSERT_EQ(allPerformerCategories().size(), 3u);
    EXPECT_EQ(allPerformerCategories()[0], PerformerCategory::freePerformance);
    EXPECT_EQ(allPerformerCategories()[2], PerformerCategory::storyShuffle);
    EXPECT_EQ(rawValue(PerformerCategory::freePerformance), "自由演出");
    EXPECT_EQ(rawValue(PerformerCategory::storyShuffle), "换格解谜");
    for (PerformerCategory category : allPerformerCategories()) {
        EXPECT_EQ(performerCategoryFromRawValue(rawValue(category)), category);
        EXPECT_EQ(performerCategoryFromCaseName(caseName(category)), category);
    }
    // Raw values must match exactly: a case name or a trailing space is not accepted, and a raw
    // value is not accepted as a case name.
    EXPECT_EQ(performerCategoryFromRawValue("连续故事"), PerformerCategory::continuousStory);
    EXPECT_EQ(performerCategoryFromRawValue("continuousStory"), std::nullopt);
    EXPECT_EQ(performerCategoryFromRawValue("连续故事 "), std::nullopt);
    EXPECT_EQ(performerCategoryFromCaseName("free"), std::nullopt);
}
