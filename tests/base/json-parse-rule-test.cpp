// The rule of JSON texts, checked on every product source: a text is read
// only through base (parseJson, checkJsonLimits, streamArrayMember), which
// holds it to the nesting limit and the value budget of base/json.h. Any
// other call of the JSON library's readers (parse, accept, sax_parse, the
// binary formats) would read a text unbounded; the ones left, each on a text
// of the app's own, are listed with their reasons. The scan is proven on
// small snippets first.
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace pellowmar::test {
namespace {

struct Reader {
    int line = 0;
    std::string name;
    bool operator==(const Reader&) const = default;
};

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
std::vector<Reader> jsonReaders(std::string_view source)
{
    constexpr std::array<std::string_view, 6> anywhere {
        "sax_parse", "from_cbor", "from_msgpack", "from_ubjson", "from_bjdata", "from_bson"};
    constexpr std::array<std::string_view, 2> ofTheType {"parse", "accept"};
    const std::string code = codeOnly(source);
    std::vector<Reader> found;
    for (std::size_t at = 0; at < code.size();) {
        if (!isIdentifierChar(code[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end]))
            ++end;
        const std::string_view word(code.data() + at, end - at);
        const bool reads = std::find(anywhere.begin(), anywhere.end(), word) != anywhere.end()
            || (std::find(ofTheType.begin(), ofTheType.end(), word) != ofTheType.end() && qualifiedByJson(code, at));
        if (reads)
            found.push_back({lineAt(source, at), std::string(word)});
        at = end;
    }
    return found;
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
    EXPECT_EQ(jsonReaders(source), (std::vector<Reader> {{2, "parse"}, {5, "sax_parse"}, {6, "parse"}, {7, "accept"},
                                       {8, "from_cbor"}}));
}

struct AllowedReader {
    const char* file;
    const char* reason;
};

constexpr AllowedReader allowedReaders[] = {
    {"base/json.cpp", "the one parse, and a sorted dump reading the parse's own dump back"},
    {"base/json-shape.cpp", "the parse's measuring"},
    {"base/json-stream.cpp", "the streaming reader"},
    {"text/text-table.cpp", "the app's own text tables, built into it: one flat object, any nesting refused"},
};

TEST(JsonParseRule, OnlyBaseReadsAJsonText)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    std::vector<std::filesystem::path> files = productSources(root);
    // Developer tools and benchmarks read what their user hands them.
    std::erase_if(files, [&root](const std::filesystem::path& file) {
        const std::string top = std::filesystem::relative(file, root).begin()->string();
        return top == "tools" || top == "bench";
    });
    for (const char* known : {"base/json.cpp", "content/scene-listing-reader.cpp", "content/desktop-composition.cpp"})
        ASSERT_NE(std::find(files.begin(), files.end(), root / known), files.end()) << known;

    std::vector<std::string> used;
    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, root).generic_string();
        const std::vector<Reader> readers = jsonReaders(sourceFile(file));
        if (readers.empty())
            continue;
        const auto allowed = std::find_if(std::begin(allowedReaders), std::end(allowedReaders),
            [&name](const AllowedReader& entry) { return name == entry.file; });
        if (allowed != std::end(allowedReaders)) {
            used.push_back(name);
            continue;
        }
        for (const Reader& reader : readers)
            ADD_FAILURE() << name << ":" << reader.line << ": " << reader.name
                          << " reads a JSON text unbounded; read it with base/json.h or base/json-stream.h";
    }
    for (const AllowedReader& entry : allowedReaders)
        EXPECT_NE(std::find(used.begin(), used.end(), entry.file), used.end())
            << entry.file << ": the allowed reader is gone; take it off the list";
}

} // namespace
} // namespace pellowmar::test
