/*
 * Checks the JSON record layer of base/json.h: records round-trip through JsonReader and
 * JsonWriter, and a bad member fails the whole read with a JsonError naming its path. Texts must
 * read as the JSON library itself reads them, with the library's own refusal message, including
 * long string literals that are taken out and read apart. Parses stop with CancelledError only
 * inside a job whose token is cancelled. Base64 decoding refuses malformed text.
 */
#include "base/json-long-strings.h"
#include "base/json.h"
#include "base/work-cancellation.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

using namespace pellowmar;

namespace {
// Test record whose members cover a required string and int, an optional number and a defaulted
// list.
struct Sample {
    std::string name;
    int count = 0;
    std::optional<double> weight;
    std::vector<std::string> tags;

    static Sample fromJson(const Json& json)
    {
        JsonReader r(json);
        // tags falls back to an empty list when absent, while weight stays nullopt; a null weight
        // also reads as absent, as the next test shows.
        return {r.required<std::string>("name"), r.required<int>("count"), r.optional<double>("weight"),
            r.optional<std::vector<std::string>>("tags", {})};
    }
    Json toJson() const
    {
        // Members are written in the order of these set calls, and an empty weight is left out,
        // giving {"name":"a","count":3,"tags":["x"]} for the first test.
        return JsonWriter().set("name", name).set("count", count).set("weight", weight).set("tags", tags).take();
    }
    bool operator==(const Sample&) const = default;
};
} // namespace

TEST(JsonRecord, RoundTripKeepsDeclaredOrderAndLeavesOutAbsentOptionals)
{
    const Sample sample {"a", 3, std::nullopt, {"x"}};
    const std::string text = dumpJson(toJson(sample));
    EXPECT_EQ(text, R"({"name":"a","count":3,"tags":["x"]})");
    EXPECT_EQ(fromJson<Sample>(parseJson(text)), sample);
}

TEST(JsonRecord, UnknownMembersAreIgnoredAndNullOptionalIsAbsent)
{
    const auto sample = fromJson<Sample>(parseJson(R"({"extra":{"deep":[1]},"count":1,"name":"n","weight":null})"));
    EXPECT_EQ(sample.count, 1);
    EXPECT_FALSE(sample.weight);
}

// A text that must be refused and the path its JsonError must name; an empty path names the top
// value.
struct BadRecordCase {
    const char* json;
    const char* path;
};

void PrintTo(const BadRecordCase& c, std::ostream* os) { *os << c.json; }

class JsonRecordRefusal : public ::testing::TestWithParam<BadRecordCase> { };

TEST_P(JsonRecordRefusal, FailsTheWholeReadNamingTheMember)
{
    try {
        fromJson<Sample>(parseJson(GetParam().json));
        FAIL() << "accepted " << GetParam().json;
    } catch (const JsonError& error) {
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// 3000000000 is past the int maximum of 2147483647, so count is refused; a wrong element type
// names its index, as tags[1].
INSTANTIATE_TEST_SUITE_P(Cases, JsonRecordRefusal,
    ::testing::Values(BadRecordCase {R"({"count":1})", "name"}, BadRecordCase {R"({"name":1,"count":1})", "name"},
        BadRecordCase {R"({"name":"n","count":1.5})", "count"}, BadRecordCase {R"({"name":"n","count":"1"})", "count"},
        BadRecordCase {R"({"name":"n","count":3000000000})", "count"},
        BadRecordCase {R"({"name":"n","count":1,"weight":"heavy"})", "weight"},
        BadRecordCase {R"({"name":"n","count":1,"tags":["a",2]})", "tags[1]"}, BadRecordCase {R"([1,2])", ""}),
    test::NamedByContent());

TEST(JsonRecord, IntegralFloatingLiteralsReadAsIntegers)
{
    EXPECT_EQ(fromJson<int>(parseJson("4.0")), 4);
    // -9007199254740992 is -2^53, still exact as a double, so it reads as an int64; 1e300 is past
    // the int64 range and is refused.
    EXPECT_EQ(fromJson<std::int64_t>(parseJson("-9007199254740992")), -9007199254740992LL);
    EXPECT_THROW(fromJson<unsigned>(parseJson("-1")), JsonError);
    EXPECT_THROW(fromJson<std::int64_t>(parseJson("1e300")), JsonError);
    EXPECT_THROW(fromJson<bool>(parseJson("1")), JsonError);
}

TEST(JsonRecord, DatesUuidsAndBytesUseTheirStoredForms)
{
    // Dates are stored as seconds from the start of 2001, so 86400.5 is one day and half a second
    // past Unix second 978307200.
    const Date date = fromJson<Date>(parseJson("86400.5"));
    EXPECT_DOUBLE_EQ(date.unixSeconds(), 978307200.0 + 86400.5);
    EXPECT_EQ(dumpJson(toJson(date)), "86400.5");

    const auto uuid = fromJson<Uuid>(parseJson(R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")"));
    EXPECT_EQ(dumpJson(toJson(uuid)), R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")");
    // The 32 digits without dashes are refused, and the written form is upper case whatever case
    // was read.
    EXPECT_THROW(fromJson<Uuid>(parseJson(R"("E621E1F8C36C495A93FC0C247A3E6E5F")")), JsonError);

    const Bytes bytes {0x00, 0xFF, 0x10, 0x20};
    EXPECT_EQ(dumpJson(toJson(bytes)), R"("AP8QIA==")");
    EXPECT_EQ(fromJson<Bytes>(parseJson(R"("AP8QIA==")")), bytes);
    // Four bytes encode to eight characters with two pads; a seven-character text is not a
    // multiple of four and is refused.
    EXPECT_THROW(fromJson<Bytes>(parseJson(R"("AP8QIA=")")), JsonError);
}

TEST(JsonText, MalformedTextAndStyles)
{
    EXPECT_THROW(parseJson("{\"a\":"), JsonError);
    EXPECT_THROW(parseJson(""), JsonError);
    const Json value = parseJson(R"({"b":1,"a":{"d":2,"c":3}})");
    EXPECT_EQ(dumpJson(value), R"({"b":1,"a":{"d":2,"c":3}})");
    // The default dump keeps the order the keys were read in; sortedKeys sorts the nested object
    // too.
    EXPECT_EQ(dumpJson(value, {.pretty = false, .sortedKeys = true}), R"({"a":{"c":3,"d":2},"b":1})");
}

// The value a text gives is the JSON library's own, whatever its shape.
TEST(JsonText, ReadsEveryShapeAsTheLibraryReadsIt)
{
    for (const char* text : {R"({"a":1,"b":[true,false,null,{"c":[]},{}],"a":2})", R"([[],[[1],[2,[3]]],""])",
             R"({"n":[0,-0,18446744073709551615,-9223372036854775808,1.5e300,-2.5E-3,1e2]})",
             "{\"\u00e9\\u00e9\":\"\\u0000\\n\",\"\":{\"\":\"\"}}", R"("top")", "42", "null", " [ 1 , 2 ] "}) {
        EXPECT_EQ(parseJson(text), Json::parse(text)) << text;
        EXPECT_EQ(dumpJson(parseJson(text)), dumpJson(Json::parse(text))) << text;
    }
    // Objects of many members, keys given twice among them, nested.
    std::string many = "{";
    // Keys cycle through k0 to k29 over 40 members, so k0 to k9 are given twice, and each inner
    // object gives n twice.
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i % 30) + "\":{\"n\":" + std::to_string(i) + ",\"n\":[" + std::to_string(i) + "]},";
    many += "\"last\":{}}";
    EXPECT_EQ(dumpJson(parseJson(many)), dumpJson(Json::parse(many)));
}

// Strings far longer than any real text are read apart from the rest of the
// text (base/json-long-strings.h). Whatever a long literal holds, the value
// or the refusal is the JSON library's own, message and place included.
struct LongLiteralCase {
    const char* name;
    // The text around the literal, "@" standing for it; and the literal's
    // characters between its quotes, a filler of 70 KiB standing for "~".
    const char* text;
    const char* literal;
    // Whether it decodes cleanly, and is therefore read apart.
    bool apart;
};
void PrintTo(const LongLiteralCase& c, std::ostream* out) { *out << c.name; }

class LongLiteral : public testing::TestWithParam<LongLiteralCase> { };

TEST_P(LongLiteral, ReadsAsTheLibraryReadsIt)
{
    // The literal's '~' becomes the filler and the text's '@' becomes the quoted literal, so each
    // case holds a string of over 70 KiB.
    const std::string filler(70 * 1024, 'x');
    std::string literal = GetParam().literal;
    literal.replace(literal.find('~'), 1, filler);
    std::string text = GetParam().text;
    text.replace(text.find('@'), 1, "\"" + literal + "\"");

    // The library's own parse gives the expected value, or the refusal prefixed as parseJson
    // prefixes its message.
    std::optional<Json> expected;
    std::string refusal;
    try {
        expected = Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        refusal = std::string("malformed JSON: ") + error.what();
    }
    const auto taken = detail::LongStrings::takeOut(text);
    // A literal counts as read apart exactly when takeOut succeeds and the filler no longer sits
    // in the remaining text.
    EXPECT_EQ(taken && taken->text().find(filler) == std::string::npos, GetParam().apart);
    if (expected) {
        EXPECT_EQ(parseJson(text), *expected);
    } else {
        try {
            parseJson(text);
            ADD_FAILURE() << "read, where the library refuses: " << refusal;
        } catch (const JsonError& error) {
            EXPECT_EQ(std::string(error.what()), refusal);
        }
    }
}

// Syntax errors around a well-formed literal still let it be read apart, so the refusal must come
// from the rest of the text.
INSTANTIATE_TEST_SUITE_P(Literals, LongLiteral,
    testing::Values(LongLiteralCase {"plain", R"({"a":[1,@,2]})", "~", true},
        LongLiteralCase {"escapes", R"({"a":@})", R"(\"\\\/\b\f\n\r\t~\\)", true},
        LongLiteralCase {"unicodeEscapes", R"([@])", R"(\u0041\u00e9\u20AC\u0000~\ud83d\ude00)", true},
        LongLiteralCase {"utf8", R"([@])", "\xc3\xa9\xe2\x82\xac~\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\xed\x9f\xbf\x7f", true},
        LongLiteralCase {"key", R"({@:1,"b":"s"})", "~", true},
        LongLiteralCase {"endsWithEscapedBackslash", R"([@,"z"])", R"(~\\)", true},
        LongLiteralCase {"loneHighSurrogate", R"([@])", R"(~\ud83dx)", false},
        LongLiteralCase {"loneLowSurrogate", R"([@])", R"(~\ude00)", false},
        LongLiteralCase {"badHexDigit", R"([@])", R"(~\u12G4)", false},
        LongLiteralCase {"unknownEscape", R"([@])", R"(~\x)", false},
        LongLiteralCase {"controlCharacter", R"([@])", "~\x01", false},
        LongLiteralCase {"overlongUtf8", R"([@])", "~\xc0\x80", false},
        LongLiteralCase {"encodedSurrogate", R"([@])", "~\xed\xa0\x80", false},
        LongLiteralCase {"beyondUnicode", R"([@])", "~\xf5\x80\x80\x80", false},
        LongLiteralCase {"truncatedSequence", R"([@])", "~\xe2\x82", false},
        LongLiteralCase {"syntaxErrorAfter", R"({"a":@,})", "~", true},
        LongLiteralCase {"syntaxErrorBefore", R"({"a" 1, "b":@})", "~", true},
        LongLiteralCase {"escapedQuoteAtTheEndOfAnOpenArray", R"([@)", "~\\\"", true}),
    test::NamedByContent());

// A parse inside a cancelled job stops with CancelledError, whether the text
// is of many parts or of long literals read apart; the same text parses
// outside that job, and in a job whose token is not cancelled.
TEST(JsonText, StopsInsideACancelledJobOnly)
{
    std::string manyParts = "[";
    for (int i = 0; i < 20000; ++i)
        manyParts += std::to_string(i) + ",";
    manyParts += "0]";
    const std::string longLiterals = "[\"" + std::string(70 * 1024, 'x') + "\",\"" + std::string(70 * 1024, 'y') + "\"]";
    for (const std::string& text : {manyParts, longLiterals}) {
        // A running token must not stop the parse, so the throw below is tied to cancellation and
        // not to the scope alone.
        CancellationSource running;
        {
            const WorkCancellationScope job(running.token());
            EXPECT_NO_THROW(parseJson(text));
        }
        CancellationSource cancelled;
        cancelled.cancel();
        {
            const WorkCancellationScope job(cancelled.token());
            EXPECT_THROW(parseJson(text), CancelledError);
        }
        EXPECT_NO_THROW(parseJson(text)) << "outside every job";
    }
}

TEST(JsonText, ALongLiteralThatNeverEndsIsRefusedAsTheLibraryRefusesIt)
{
    // An opened literal of 70 KiB with no closing quote; the library's message is taken first and
    // must be non-empty for the comparison to mean anything.
    const std::string text = "[\"" + std::string(70 * 1024, 'x');
    std::string refusal;
    try {
        const Json read = Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        refusal = std::string("malformed JSON: ") + error.what();
    }
    ASSERT_FALSE(refusal.empty());
    try {
        parseJson(text);
        ADD_FAILURE() << "read";
    } catch (const JsonError& error) {
        EXPECT_EQ(std::string(error.what()), refusal);
    }
}

TEST(Base64, RefusesMalformedText)
{
    // Bad texts: a lone character, padding inside the text, three pads, a character outside the
    // alphabet, and data after padding.
    for (const char* bad : {"A", "AB=C", "A===", "AB*D", "AB==AB=="})
        EXPECT_FALSE(base64Decode(bad)) << bad;
    // The empty text decodes, as do texts with two, one and no pads.
    for (const char* good : {"", "QQ==", "QUI=", "QUJD"})
        EXPECT_TRUE(base64Decode(good)) << good;
}
