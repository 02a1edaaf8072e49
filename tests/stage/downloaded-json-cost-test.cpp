// What each reader of a downloaded JSON file costs, whatever the file's
// shape: every kind of JSON file a content version holds, read as the app
// reads it, first as a plain file of about a megabyte, then in the costliest
// layouts of the same size, each a member no reader looks at (or a record
// the reader builds) made of the smallest values, the most keys, the longest
// texts or the deepest nests. Each takes at most two and a half times what
// the plain file takes, or is refused: a plain file takes five to nine
// times its text, and a parse at most twelve (base/json.h). The heap is
// counted by the allocation meter, never timed.
#include "base/json.h"
#include "content/content-manifest.h"
#include "content/performer-directory-file.h"
#include "content/scene-listing-reader.h"
#include "performance/performance-document.h"
#include "stage/sprite-folder.h"
#include "tests/content/content-fixtures.h"
#include "tests/performance/fixtures.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/nested-json.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace pellowmar {
namespace {

constexpr std::size_t fileBytes = std::size_t(1) << 20;

// A kind of downloaded JSON file: a small real one, where a member no
// reader looks at may go, which array of records a plain file of the kind
// grows by (else it grows by a member no reader looks at holding copies of
// the small file, a real text all the same), and its reader.
struct Kind {
    const char* file;
    std::function<Json()> small;
    const char* unreadIn;
    const char* records;
    std::function<void(std::string_view)> read;
};

Json sceneListing()
{
    return Json {{"version", 3}, {"scenes", Json::array({test::makeScene(1, "pip", "harbour").toJson()})}};
}

Json contentManifest()
{
    return Json {{"format", 1}, {"version", "4fd928b44a86c1d4"},
        {"files", Json::array({Json {{"path", "Inkball/registration.json"}, {"sha256", std::string(64, 'a')},
                      {"size", 117566}}})}};
}

Json rect(int x, int y) { return Json {{"x", x}, {"y", y}, {"w", 128}, {"h", 128}}; }

Json spriteManifest()
{
    return Json {{"sprite_sheet_alpha", "sprite-sheet-alpha.png"},
        {"frame_layout",
            {{"sheetWidth", 1024}, {"sheetHeight", 1024},
                {"rows", {{"walk", Json::array({rect(0, 0), rect(128, 0), rect(256, 0), rect(384, 0)})}}}}},
        {"animation", {{"rows", {{"walk", {{"frames", 4}, {"fps", 12}, {"loop", true}}}}}}}};
}

Json registrations()
{
    const Json mark {{"anchor", {0.5, 0.9}}, {"displayScale", 0.8}, {"centre", {0.50713, 0.46622}},
        {"widgetAnchor", {-0.18, 0.85}}, {"inkBounds", {0.33594, 0.17188, 0.60938, 0.92969}}};
    return Json {{"rows", {{"walk", Json::array({mark, mark, mark, mark})}}}, {"landingOffset", 0.25}};
}

Json patchListings()
{
    Json states = Json::array();
    for (int i = 0; i < 48; ++i)
        states.push_back("f0" + std::to_string(10 + i));
    return Json {{"cat_idle", {{"scene", 540685860704698}, {"rect", {0.66, 0.5, 0.24, 0.2}}, {"states", states}}}};
}

Json propAtlas()
{
    return Json {{"atlas", "props.png"}, {"images", {{"lamp", {0, 0, 32, 64}}, {"chair", {32, 0, 64, 64}}}}};
}

const Kind kinds[] = {
    {"catalog.json", sceneListing, "", "/scenes", [](std::string_view text) { readSceneListing(text); }},
    {"stories.json", sceneListing, "", "/scenes", [](std::string_view text) { readSceneListing(text); }},
    {"performer-scenes.json", sceneListing, "", "/scenes", [](std::string_view text) { readSceneListing(text); }},
    {"performer-directory.json", [] { return test::makeDirectory({test::makeListing("pip")}); }, "",
        "/performers", [](std::string_view text) { PerformerDirectoryFile::fromJson(*ParsedJson(text)); }},
    {".manifest.json", contentManifest, "", "/files",
        [](std::string_view text) { ContentManifest::fromJson(*ParsedJson(text)); }},
    {"manifest.json", spriteManifest, "", nullptr,
        [](std::string_view text) { SpriteManifest::fromJson(*ParsedJson(text)); }},
    {"registration.json", registrations, "", nullptr,
        [](std::string_view text) { SpriteRegistrations::fromJson(*ParsedJson(text)); }},
    // Every member of the listings is a listing: the first one takes it.
    {"patches.json", patchListings, "/cat_idle", nullptr,
        [](std::string_view text) { decodePatchListings(*ParsedJson(text)); }},
    {"props.json", propAtlas, "", nullptr, [](std::string_view text) { ScenePropAtlas::fromJson(*ParsedJson(text)); }},
    {"performance.json", [] { return test::authoredJson(3, 3); }, "", nullptr,
        [](std::string_view text) { decodeValidatedDocument(text); }},
};

// `json` with a member "unread" in the object `at` points to, whose value
// is `value`.
std::string withUnread(Json json, const char* at, const std::string& value)
{
    const std::string mark = "\"@unread@\"";
    json[Json::json_pointer(at)]["unread"] = "@unread@";
    std::string text = dumpJson(json);
    return text.replace(text.find(mark), mark.size(), value);
}

// What `value` of a member no reader looks at is, for its file to take
// `bytes`; `value(room)` makes one of about `room` bytes.
std::string filling(const Kind& kind, std::size_t bytes, const std::function<std::string(std::size_t)>& value)
{
    const std::size_t room = bytes - std::min(bytes, withUnread(kind.small(), kind.unreadIn, "0").size());
    return withUnread(kind.small(), kind.unreadIn, value(room));
}

// A plain file of the kind of `bytes` or a little more.
std::string plainFile(const Kind& kind, std::size_t bytes)
{
    Json json = kind.small();
    if (!kind.records) {
        const std::string copy = dumpJson(json);
        return filling(kind, bytes, [&](std::size_t room) { return test::arrayOf(copy, room / (copy.size() + 1) + 1); });
    }
    Json& records = json[Json::json_pointer(kind.records)];
    const Json record = records.front();
    const std::size_t each = dumpJson(record).size() + 1;
    for (std::size_t size = dumpJson(json).size(); size < bytes; size += each)
        records.push_back(record);
    return dumpJson(json);
}

// The costliest layouts of a member no reader looks at, of about `room`
// bytes.
struct Layout {
    const char* name;
    std::function<std::string(std::size_t room)> value;
};

std::string each(std::string_view element, std::size_t room)
{
    return test::arrayOf(element, room / (element.size() + 1) + 1);
}

std::string keys(std::size_t room, bool same)
{
    std::string text = "{";
    for (std::size_t i = 0; text.size() < room; ++i)
        text += (i ? ",\"" : "\"") + (same ? std::string() : std::to_string(i)) + "\":0";
    return text + "}";
}

const Layout layouts[] = {
    {"zeros", [](std::size_t room) { return each("0", room); }},
    {"pairsOfDigits", [](std::size_t room) { return each("[1,2]", room); }},
    {"emptyArrays", [](std::size_t room) { return each("[]", room); }},
    {"emptyObjects", [](std::size_t room) { return each("{}", room); }},
    {"emptyStrings", [](std::size_t room) { return each("\"\"", room); }},
    {"literals", [](std::size_t room) { return each("true", room); }},
    {"manyKeys", [](std::size_t room) { return keys(room, false); }},
    {"oneKeyAgainAndAgain", [](std::size_t room) { return keys(room, true); }},
    {"oneLongText", [](std::size_t room) { return "\"" + std::string(room, 'x') + "\""; }},
    {"shortTexts", [](std::size_t room) { return each("\"abcdefghijklmnopq\"", room); }},
    {"blanks", [](std::size_t room) { return "[0" + std::string(room, ' ') + "]"; }},
    {"nestsToTheLimit", [](std::size_t room) { return each(test::nestedArrays(maxJsonNesting - 4), room); }},
};

// The most the reader takes on the heap while it reads `text`, refused or
// not.
std::size_t readingPeak(const Kind& kind, const std::string& text)
{
    const test::AllocationMeter heap;
    try {
        kind.read(text);
    } catch (const std::exception&) {
        // Refused, or not a record of its kind: what it took counts all the
        // same.
    }
    return heap.peakBytes();
}

class DownloadedJson : public testing::TestWithParam<Kind> { };

TEST_P(DownloadedJson, CostsWhatAPlainFileOfItsSizeCostsWhateverItsLayout)
{
    if (!test::AllocationMeter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    const Kind& kind = GetParam();
    const std::string plain = plainFile(kind, fileBytes);
    const std::size_t plainPeak = readingPeak(kind, plain);
    // The plain file reads, and takes the most a real file of its size may.
    EXPECT_NO_THROW(kind.read(plain));
    EXPECT_GT(plainPeak, plain.size()) << "a plain file costs no more than its text";
    for (const Layout& layout : layouts) {
        const std::string text = filling(kind, plain.size(), layout.value);
        const std::size_t peak = readingPeak(kind, text);
        EXPECT_LE(peak, plainPeak * 5 / 2) << layout.name << ": " << text.size() << " bytes take " << peak
                                       << " against the plain file's " << plainPeak;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DownloadedJson, testing::ValuesIn(kinds),
    [](const testing::TestParamInfo<Kind>& info) {
        std::string name;
        for (const char c : std::string_view(info.param.file))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Every index file of a version is a kind above: a kind that joins them
// joins the table.
TEST(DownloadedJson, EveryIndexFileIsAKindOfTheTable)
{
    std::set<std::string> files;
    for (const Kind& kind : kinds)
        files.insert(kind.file);
    for (const std::string& index : ContentManifest::indexFiles())
        EXPECT_TRUE(files.contains(index)) << index;
}

} // namespace
} // namespace pellowmar
