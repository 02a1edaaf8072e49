// The rule of JSON texts, checked on every product source: a text is read
// only through base (parseJson, checkJsonLimits, streamArrayMember), which
// holds it to the nesting limit and the value budget of base/json.h. Any
// other call of the JSON library's readers (parse, accept, sax_parse, the
// binary formats) would read a text unbounded; the ones left, each on a text
// of the app's own, are listed with their reasons. The scan is proven on
// small snippets first.
#include "tests/base/source-rule.h"
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace pellowmar::test {
namespace {

bool qualifiedByJson(std::string_view code, std::size_t at)
{
    constexpr std::string_view scope = "::";
    std::size_t end = at;
    while (end > 0 && code[end - 1] == ' ')
        --end;
    if (end < scope.size() || code.compare(end - scope.size(), scope.size(), scope) != 0)
        return false;
    std::string type(wordBefore(code, end - scope.size()));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return type.ends_with("json");
}

// The calls of the JSON library's readers in `source`, in source order.
std::vector<SourceUse> jsonReaders(std::string_view source)
{
    return wordsWhere(source, [](std::string_view code, std::string_view word, std::size_t at) {
        static constexpr std::array<std::string_view, 6> anywhere {
            "sax_parse", "from_cbor", "from_msgpack", "from_ubjson", "from_bjdata", "from_bson"};
        static constexpr std::array<std::string_view, 2> ofTheType {"parse", "accept"};
        return std::find(anywhere.begin(), anywhere.end(), word) != anywhere.end()
            || (std::find(ofTheType.begin(), ofTheType.end(), word) != ofTheType.end() && qualifiedByJson(code, at));
    });
}

TEST(JsonParseScan, FindsTheLibrarysReadersAndNothingElse)
{
    const std::string_view source = "#include <nlohmann/json.hpp>\n"
                                    "const Json a = Json::parse(text);\n"
                                    "// Json::parse in a comment\n"
                                    "const char* b = \"nlohmann::json::parse\";\n"
                                    "nlohmann::json::sax_parse(begin, end, &reader);\n"
                                    "auto c = nlohmann::ordered_json :: parse(text, nullptr, false);\n"
                                    "const bool d = Json::accept(text);\n"
                                    "auto e = Json::from_cbor(bytes);\n"
                                    "const Json f = parseJson(text);\n"
                                    "QDate g = parse(text);\n"
                                    "auto h = HttpDate::parse(text);\n";
    EXPECT_EQ(jsonReaders(source), (std::vector<SourceUse> {{2, "parse"}, {5, "sax_parse"}, {6, "parse"}, {7, "accept"},
                                       {8, "from_cbor"}}));
}

constexpr AllowedUse allowedReaders[] = {
    {"base/json.cpp", "the one parse, and a sorted dump reading the parse's own dump back"},
    {"base/json-shape.cpp", "the parse's measuring"},
    {"base/json-stream.cpp", "the streaming reader"},
    {"text/text-table.cpp", "the app's own text tables, built into it: one flat object, any nesting refused"},
};

TEST(JsonParseRule, OnlyBaseReadsAJsonText)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    const std::vector<std::filesystem::path> files = productSourcesOutsideTools(root);
    ASSERT_TRUE(holdsSources(
        files, root, {"base/json.cpp", "content/scene-listing-reader.cpp", "content/desktop-composition.cpp"}));
    expectOnlyAllowedUses(usesIn(files, root, jsonReaders), allowedReaders,
        "reads a JSON text unbounded; read it with base/json.h or base/json-stream.h", "reader");
}

// The second rule, over the readers of downloaded content (the content
// model, the documents, the sprites, the content store): a text is read
// through ParsedJson, which drops its value without the JSON library's own
// list of every element, or streams through streamArrayMember. parseJson's
// bare value stays for the app's own small files, listed with their reasons.
std::vector<SourceUse> bareParses(std::string_view source)
{
    return wordsWhere(source, [](std::string_view, std::string_view word, std::size_t) { return word == "parseJson"; });
}

constexpr AllowedUse allowedBareParses[] = {
    {"content/desktop-composition.cpp", "a composition the app itself stored, as an older build wrote it"},
    {"content-store/content-library.cpp", "the store's own pointer records"},
    {"content-store/content-service-requests.cpp", "a refusal's body, read no further than its few kilobytes"},
    {"content-store/local-content-storage.cpp", "the widget receipt the app itself writes"},
};

TEST(JsonParseRule, DownloadedContentIsReadThroughParsedJson)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& file : productSourcesOutsideTools(root)) {
        const std::string path = file.lexically_relative(root).generic_string();
        for (const char* folder : {"content/", "performance/", "stage/", "content-store/"}) {
            if (path.starts_with(folder))
                files.push_back(file);
        }
    }
    ASSERT_TRUE(holdsSources(files, root, {"stage/sprite-hero-loader.cpp", "content/performer-directory.cpp"}));
    expectOnlyAllowedUses(usesIn(files, root, bareParses), allowedBareParses,
        "keeps a downloaded text's value for the JSON library to drop; read it through ParsedJson", "parse");
}

} // namespace
} // namespace pellowmar::test
