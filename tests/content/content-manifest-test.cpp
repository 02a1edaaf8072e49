/*
 * Tests ContentManifest's validity rules, its JSON form and its fixed set of index files. The
 * validity test is a table of manifests, most built by one helper whose format and version pass on
 * their own, so each row is valid or not by the one field its reason names. The JSON test pins the
 * exact text toJson writes and reads it back with fromJson. It also checks that unknown keys are
 * ignored, while a missing key or a fractional size throws JsonError.
 */
#include "content/content-manifest.h"
#include "base/json.h"

#include <gtest/gtest.h>

using namespace pellowmar;

namespace {

// A 64-character lower-case hex digest, the only length the table accepts; rows with 63 or 65
// characters are refused.
const std::string digest(64, 'a');

// Format 1 and the eight-digit hex version both pass, so a manifest made here fails only through
// its files.
ContentManifest manifestWith(std::vector<ContentManifest::File> files)
{
    return {1, "0123abcd", std::move(files)};
}

} // namespace

TEST(ContentManifest, ValidityRules)
{
    // One file whose path, digest and size all pass, reused by rows that vary another field.
    const ContentManifest::File good{"Design/a.png", digest, 10};
    // Each row carries its reason so that a failing expectation prints which rule broke.
    const struct {
        ContentManifest manifest;
        bool valid;
        const char* why;
    } cases[] = {
        {manifestWith({good}), true, "ordinary"},
        {{2, "0123abcd", {good}}, false, "format 2"},
        {{1, "0123abc", {good}}, false, "seven-digit version"},
        {{1, std::string(64, 'F'), {good}}, true, "64-digit version"},
        {{1, std::string(65, 'f'), {good}}, false, "65-digit version"},
        {{1, "0123abcg", {good}}, false, "version not hexadecimal"},
        {manifestWith({}), false, "no files"},
        {manifestWith({{"", digest, 1}}), false, "empty path"},
        {manifestWith({{"/Design/a.png", digest, 1}}), false, "leading slash"},
        {manifestWith({{"Design/../a.png", digest, 1}}), false, "parent part"},
        {manifestWith({{"..", digest, 1}}), false, "only a parent part"},
        {manifestWith({{"Design/..a.png", digest, 1}}), true, "dots inside a name"},
        {manifestWith({{"Design//a.png", digest, 1}}), false, "empty part"},
        {manifestWith({{".//catalog.json", digest, 1}}), false, "single dot and empty part"},
        {manifestWith({{"./a.png", digest, 1}}), false, "single dot part"},
        {manifestWith({{"Mira/./sprite-sheet-alpha.png", digest, 1}}), false, "single dot part inside"},
        {manifestWith({{"Design/", digest, 1}}), false, "trailing slash"},
        {manifestWith({{".", digest, 1}}), false, "only a single dot"},
        {manifestWith({{".manifest.json", digest, 1}}), false, "the installed manifest copy"},
        {manifestWith({{".remote-manifest.json", digest, 1}}), false, "the remote manifest copy"},
        {manifestWith({{"Mira/.manifest.json", digest, 1}}), true, "a manifest copy's name inside a folder"},
        {manifestWith({{".hidden/a.png", digest, 1}}), true, "a name beginning with a dot"},
        {manifestWith({{"Design/a b.png", digest, 1}}), false, "blank"},
        {manifestWith({{"Design/ä.png", digest, 1}}), false, "non-ASCII letter"},
        {manifestWith({{"Design/a.png\r\n", digest, 1}}), false, "line break"},
        {manifestWith({{"Design/a\\b.png", digest, 1}}), false, "backslash"},
        {manifestWith({{"Sprite_1/sheet-2.png", digest, 1}}), true, "underscore and hyphen"},
        {manifestWith({{"a.png", std::string(63, 'a'), 1}}), false, "63-digit digest"},
        {manifestWith({{"a.png", std::string(65, 'a'), 1}}), false, "65-digit digest"},
        {manifestWith({{"a.png", std::string(63, 'a') + "g", 1}}), false, "digest with g"},
        {manifestWith({{"a.png", std::string(64, 'A'), 1}}), true, "upper-case digest"},
        {manifestWith({{"a.png", digest, 0}}), false, "size 0"},
        {manifestWith({{"a.png", digest, -5}}), false, "negative size"},
        {manifestWith({{"a.png", digest, INT64_MAX}}), true, "largest size"},
        {manifestWith({{"a.png", digest, INT64_MAX - 10}, good}), true, "sizes add up to the largest size"},
        {manifestWith({{"a.png", digest, INT64_MAX - 9}, good}), false, "sizes add up past the largest size"},
        {manifestWith({{"a.png", digest, INT64_MAX}, {"b.png", digest, INT64_MAX}}), false, "two largest sizes"},
        {manifestWith({good, good}), false, "same path twice"},
        {manifestWith({{"a.png", digest, 1}, {"A.png", digest, 1}}), true, "paths differ in case"},
    };
    // The size rows trace the total: INT64_MAX - 10 plus good's 10 is exactly INT64_MAX and
    // passes, while INT64_MAX - 9 plus 10 is one past it and fails, so the sum of sizes is checked
    // without wrapping.
    for (const auto& c : cases)
        EXPECT_EQ(c.manifest.isValid(), c.valid) << c.why;
}

TEST(ContentManifest, JsonFormRoundTrips)
{
    // Two files of different sizes check that the order of the files array and each file's own
    // fields survive the round trip.
    const ContentManifest manifest = manifestWith({{"catalog.json", digest, 12}, {"Design/a.png", digest, 99}});
    const std::string text = dumpJson(manifest.toJson());
    // The expected text fixes key order, field names and the absence of whitespace, so any change
    // to toJson's output fails here.
    EXPECT_EQ(text, R"({"format":1,"version":"0123abcd","files":[{"path":"catalog.json","sha256":")" + digest
            + R"(","size":12},{"path":"Design/a.png","sha256":")" + digest + R"(","size":99}]})");
    EXPECT_EQ(ContentManifest::fromJson(parseJson(text)), manifest);

    // Keys fromJson does not know, at the top level and inside a file entry, are ignored and still
    // give an equal manifest.
    Json extra = manifest.toJson();
    extra["generated"] = "today";
    extra["files"][0]["mime"] = "application/json";
    EXPECT_EQ(ContentManifest::fromJson(extra), manifest);
    // Each pointer names one required key. Erasing it through its parent, e.g. parent /files/0 and
    // key path for /files/0/path, must make fromJson throw JsonError.
    for (const char* pointer : {"/format", "/version", "/files", "/files/0/path", "/files/0/sha256", "/files/1/size"}) {
        Json missing = manifest.toJson();
        missing[Json::json_pointer(pointer).parent_pointer()].erase(Json::json_pointer(pointer).back());
        EXPECT_THROW(ContentManifest::fromJson(missing), JsonError) << pointer;
    }
    Json fractional = manifest.toJson();
    // A size of 1.5 makes fromJson throw instead of giving a manifest.
    fractional["files"][0]["size"] = 1.5;
    EXPECT_THROW(ContentManifest::fromJson(fractional), JsonError);
}

TEST(ContentManifest, IndexFilesAreTheFourVersionIndexes)
{
    const std::set<std::string> expected{
        "catalog.json", "stories.json", "performer-scenes.json", "performer-directory.json"};
    EXPECT_EQ(ContentManifest::indexFiles(), expected);
    // Comparing addresses checks that alwaysKeptPaths returns the very same set object as
    // indexFiles, not merely an equal one.
    EXPECT_EQ(&ContentManifest::alwaysKeptPaths(), &ContentManifest::indexFiles());
}
