/*
 * Checks the binary property-list writer against an independent reader. Each value is written to a
 * file and decoded in a child process by Python's plistlib. The reader's type-tagged JSON is then
 * compared with the same tagging done in C++ on the value itself. Because `tagged` and the decoder
 * script must produce identical shapes, a mismatch shows either a wrong value or a wrong type. The
 * cases cover every value kind, text beyond ASCII, broken UTF-8, integer width boundaries, and
 * collections large enough to need wider object references and offsets.
 */
#include "store/binary-plist-writer.h"
#include "base/json.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <limits>

namespace pellowmar {
namespace {

// Decodes a property-list file with Python's standard reader and prints every
// value tagged with its type, so that a string "1" and an integer 1 differ.
constexpr const char* decoder = R"(import base64, datetime, json, plistlib, sys
def tag(v):
    if isinstance(v, bool): return {'bool': v}
    if isinstance(v, int): return {'int': v}
    if isinstance(v, float): return {'real': v}
    if isinstance(v, str): return {'string': v}
    if isinstance(v, bytes): return {'data': base64.b64encode(v).decode()}
    if isinstance(v, datetime.datetime): return {'date': (v - datetime.datetime(2001, 1, 1)).total_seconds()}
    if isinstance(v, list): return [tag(x) for x in v]
    if isinstance(v, dict): return {k: tag(x) for k, x in v.items()}
    raise TypeError(type(v))
with open(sys.argv[1], 'rb') as f:
    print(json.dumps(tag(plistlib.load(f))))
)";

// Mirrors the script's `tag` function. Scalars become one-member objects keyed by their type name,
// arrays stay arrays, and dictionaries stay objects with each member tagged recursively, so both
// sides produce JSON of the same shape.
nlohmann::json tagged(const PropertyListValue& value)
{
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            // Each branch is picked at compile time from the alternative the variant holds; the
            // final else treats whatever is left as a key-to-member mapping.
            if constexpr (std::is_same_v<T, std::string>)
                return { { "string", v } };
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return { { "int", v } };
            else if constexpr (std::is_same_v<T, double>)
                return { { "real", v } };
            else if constexpr (std::is_same_v<T, bool>)
                return { { "bool", v } };
            else if constexpr (std::is_same_v<T, Date>)
                return { { "date", v.referenceSeconds() } };
            else if constexpr (std::is_same_v<T, Bytes>)
                return { { "data", base64Encode(v) } };
            else if constexpr (std::is_same_v<T, PropertyListArray>) {
                auto array = nlohmann::json::array();
                // Elements are pushed in order, so the comparison also checks that the writer
                // keeps array order.
                for (const auto& element : v)
                    array.push_back(tagged(element));
                return array;
            } else {
                auto object = nlohmann::json::object();
                // nlohmann::json objects keep their keys sorted, so dictionary order on either
                // side cannot affect the comparison.
                for (const auto& [key, member] : v)
                    object[key] = tagged(member);
                return object;
            }
        },
        value.storage);
}

// Writes the value with the writer, runs the decoder on it and returns the parsed output, or null
// after recording a failure; every call gets its own temporary folder.
nlohmann::json readBack(const PropertyListValue& value)
{
    const test::TempDir temp;
    const Bytes bytes = writeBinaryPropertyList(value);
    temp.write("value.plist", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    temp.write("decode.py", decoder);
    // Both paths are single-quoted for the shell, and stderr is merged into stdout so a Python
    // traceback lands in `output` and in the failure messages below.
    const std::string command = "python3 '" + (temp / "decode.py").string() + "' '" + (temp / "value.plist").string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0, so `output` holds everything the script printed; if popen
        // fails, `output` stays empty and the parse below reports it.
        while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        // A nonzero exit status fails the test but still lets the parse run, so the reader's
        // message is shown.
        EXPECT_EQ(::pclose(pipe), 0) << output;
    }
    try {
        // On a parse failure null is returned; null equals no tagged value, so the caller's
        // comparison fails as well.
        return nlohmann::json::parse(output);
    } catch (const nlohmann::json::exception&) {
        ADD_FAILURE() << "the reader refused the file: " << output;
        return nullptr;
    }
}

TEST(BinaryPropertyListWriter, AStandardReaderReadsBackEveryKindOfValue)
{
    // Twenty members is more than the fifteen checked by the "fifteen letters" entry, so the
    // array's count cannot fit in the same place as a short one's.
    PropertyListArray counted;
    for (int i = 0; i < 20; ++i)
        counted.emplace_back(i);
    // The integers step across the one-, two-, four- and eight-byte boundaries (255/256,
    // 65535/65536, 4294967295/4294967296) and include -1 and both int64 extremes; the "long data"
    // entry, at 300 bytes, likewise needs a longer length than the short data entry.
    PropertyListDictionary domain {
        { "ascii", "hello" },
        { "chinese", "小组件外观" },
        { "beyond the basic plane", "a😀b" },
        { "broken utf-8", std::string("a\xff" "b") },
        { "empty text", "" },
        { "fifteen letters", "abcdefghijklmno" },
        { "integers",
            PropertyListArray { 0, 255, 256, 65535, 65536, std::int64_t(4294967295LL), std::int64_t(4294967296LL),
                -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max() } },
        { "reals", PropertyListArray { 0.5, -1.25e300, 3.0 } },
        { "flags", PropertyListArray { true, false } },
        { "date", Date::fromReferenceSeconds(123456789.5) },
        { "data", Bytes { 0, 1, 2, 0xFF } },
        { "long data", Bytes(300, 0xAB) },
        { "counted", counted },
        { "empty", PropertyListArray {} },
        { "nested", PropertyListDictionary { { "inner", PropertyListDictionary { { "deep", 1.5 } } } } },
        { "键", "值" },
    };
    PropertyListValue expected = domain;
    // For the broken sequence the reader yields U+FFFD, whose UTF-8 form is EF BF BD, so only that
    // entry's expectation differs from what was written; every other entry must come back
    // unchanged.
    std::get<PropertyListDictionary>(expected.storage).at("broken utf-8") = "a\xEF\xBF\xBD" "b";
    EXPECT_EQ(readBack(domain), tagged(expected));
}

// The element count is the only variable, so any failure here points to reference or offset width
// rather than to value encoding.
TEST(BinaryPropertyListWriter, ManyObjectsNeedWiderReferences)
{
    // More than 255 and more than 65535 objects: object references grow to two
    // and four bytes, offsets past 64 KiB to four.
    for (const int count : { 300, 70000 }) {
        SCOPED_TRACE(count);
        PropertyListArray many;
        for (int i = 0; i < count; ++i)
            many.emplace_back("item " + std::to_string(i));
        // The strings grow with i and are all distinct, so each one is its own object, and the
        // 70000 case holds more than 65535 objects.
        const PropertyListValue value = PropertyListDictionary { { "many", many } };
        EXPECT_EQ(readBack(value), tagged(value));
    }
}

} // namespace
} // namespace pellowmar
