// One contract for the two readers of a scene listing: the streaming reader
// the catalog's loading uses (content/scene-listing-reader.h) and the
// listing's record read from the text's whole value. Over the demo content,
// the test versions' listings, the fuzz seed and broken texts, both give the
// same scenes, or the same error; then what only the streaming reader can do:
// a listing of tens of megabytes costs its records, whatever else it holds.
#include "content/scene-listing-reader.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog.h"
#include "content/content-manifest.h"
#include "tests/content/content-fixtures.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/nested-json.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// The scenes, or the error's words.
using Answer = std::variant<std::vector<WorldScene>, std::string>;

struct ListingReader {
    const char* name;
    std::function<std::vector<WorldScene>(std::string_view)> read;
};

const ListingReader readers[] = {
    {"wholeValue", [](std::string_view text) { return ContentCatalog::StoryListing::fromJson(parseJson(text)).scenes; }},
    {"streaming", [](std::string_view text) { return readSceneListing(text); }},
};

Answer answerOf(const ListingReader& reader, std::string_view text)
{
    try {
        return reader.read(text);
    } catch (const JsonError& error) {
        return std::string(error.what());
    }
}

void expectOneAnswer(std::string_view text)
{
    const Answer expected = answerOf(readers[0], text);
    for (const ListingReader& reader : readers)
        EXPECT_EQ(answerOf(reader, text), expected) << reader.name;
}

// The index files of the demo content: every listing the app reads, at the
// size a real version has.
TEST(SceneListingReaders, AgreeOnTheDemoContent)
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
    const fs::path version = test::demoContent("version");
    for (const std::string name : {"catalog.json", "stories.json", "performer-scenes.json"}) {
        if (!fs::exists(version / name))
            continue;
        SCOPED_TRACE(name);
        expectOneAnswer(readFile(version / name));
    }
    EXPECT_FALSE(readSceneListing(readFile(version / "catalog.json")).empty());
}

// The listings the test versions are made of, and those of the catalog
// fuzz target's seed.
TEST(SceneListingReaders, AgreeOnTheTestListings)
{
    WorldScene masked = test::makeScene(3, "alpha", "masked");
    masked.occlusionMasks = WorldScene::OcclusionMasks {{"tree", {{{0, 0}, {1, 0}, {0.5, 1}}}}, {"wall", {}}};
    WorldScene unicode = test::makeScene(4, "beta", "unicode");
    unicode.name = "海滨 \u00e9\\\"";
    const std::vector<WorldScene> scenes {test::makeScene(1, "alpha", "s1"), test::makeScene(2, "alpha", "s2"), masked,
        unicode};
    expectOneAnswer(dumpJson(ContentCatalog {scenes, {}, {}}.toJson()));
    expectOneAnswer(dumpJson(ContentCatalog {scenes, {}, {}}.toJson(), {.pretty = true}));

    const std::string seed = readFile(fs::path(PELLOWMAR_SOURCE_DIR) / "tests/content/fuzz/catalog-seeds/two-performers.txt");
    std::size_t files = 0;
    for (std::size_t at = seed.find("=== "); at != std::string::npos;) {
        const std::size_t body = seed.find('\n', at) + 1;
        const std::string name = seed.substr(at + 4, body - 1 - (at + 4));
        const std::size_t next = seed.find("\n=== ", body);
        const std::string text = seed.substr(body, next == std::string::npos ? std::string::npos : next - body);
        if (ContentManifest::indexFiles().contains(name) && name != "performer-directory.json") {
            SCOPED_TRACE(name);
            expectOneAnswer(text);
            ++files;
        }
        at = next == std::string::npos ? next : next + 1;
    }
    EXPECT_EQ(files, 3u);
}

class SceneListingTexts : public testing::TestWithParam<std::string> { };

TEST_P(SceneListingTexts, GiveTheSameAnswerFromEitherReader)
{
    expectOneAnswer(GetParam());
}

const std::string scene = R"({"id":1,"key":"alpha/s1","performer":"alpha","name":"n","style":"s","description":"d",)"
                          R"("category":"c","file":"alpha/s1.png"})";

INSTANTIATE_TEST_SUITE_P(Broken, SceneListingTexts,
    testing::Values(R"({"scenes":[]})", "{\"scenes\":[" + scene + "," + scene + "]}", R"({})", R"([])", R"({"scenes":{}})",
        R"({"scenes":null})", R"({"scenes":[1]})", R"({"scenes":[{"id":1}]})",
        "{\"scenes\":[" + scene + "],\"scenes\":[]}", "{\"scenes\":[{\"id\":\"1\"}],\"scenes\":[" + scene + "]}",
        "{\"scenes\":[" + scene.substr(0, scene.size() - 1) + R"(,"occlusionMasks":{"a":[[[0,"x"]]]}}]})",
        "{\"scenes\":[" + scene.substr(0, scene.size() - 1) + R"(,"occlusionMasks":null}]})",
        "{\"scenes\":[" + scene + "]", "{\"scenes\":[{\"id\":\"1\"}]", "{\"unread\":" + test::nestedArrays(200)
            + ",\"scenes\":[]}"),
    [](const testing::TestParamInfo<std::string>& info) { return "text" + std::to_string(info.index); });

// What the catalog's loading reads at the size limit of an index file: the
// records and little more, whatever the listing holds besides them.
TEST(SceneListingReader, CostsTheRecordsWhateverElseTheListingHolds)
{
    const std::string nests = test::arrayOf(test::nestedArrays(maxJsonNesting - 2), 34000);
    const std::string unread = test::withUnreadMember("{\"scenes\":[" + scene + "]}", nests);
    ASSERT_GT(unread.size(), std::size_t(8) << 20);
    {
        const test::AllocationMeter heap;
        EXPECT_EQ(readSceneListing(unread).size(), 1u);
        // The JSON library's own record of a run of brackets, up to three
        // times the run while it grows; its value would take 32 times it.
        EXPECT_LT(heap.peakBytes(), 4 * unread.size());
    }

    // One text as long as the rest of the listing: the text's own bytes,
    // read apart, and the scene that holds it.
    WorldScene long_ = test::makeScene(1, "alpha", "s1");
    long_.description = std::string(std::size_t(8) << 20, 'x');
    const std::string text = dumpJson(ContentCatalog {{long_}, {}, {}}.toJson());
    const test::AllocationMeter longHeap;
    EXPECT_EQ(readSceneListing(text).front().description.size(), long_.description.size());
    EXPECT_LT(longHeap.peakBytes(), 4 * text.size());
}

} // namespace
} // namespace pellowmar
