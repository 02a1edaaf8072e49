// The shape every JSON text read from outside is held to (base/json.h):
// arrays and objects nested up to the limit and no deeper, members no record
// reads included, and a parse that never takes more than its multiple of the
// text, all it holds while it reads counted, whatever the text's shape. A text within them reads as the JSON
// library reads it; the memory is counted on the heap, never timed.
#include "base/json.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/nested-json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace pellowmar {
namespace {

std::string nestedObjects(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 1; i < depth; ++i)
        text += "{\"a\":";
    return text + "{}" + std::string(depth - 1, '}');
}

// A text of `bytes` bytes or a little more: `value` repeated in an array.
std::string filled(std::string_view value, std::size_t bytes)
{
    return test::arrayOf(value, bytes / (value.size() + 1) + 1);
}

std::string members(std::size_t count, bool sameKey)
{
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + (sameKey ? std::string() : std::to_string(i)) + "\":" + std::to_string(i);
    return text + "}";
}

// What the heap may take while a text of `bytes` bytes is measured: the
// JSON library's own record of a run of brackets and commas it reads without
// a value between them, up to three times the run while it grows, and the
// sizes of the text's arrays and objects, at most half a byte a byte.
std::size_t measureAllowance(std::size_t bytes)
{
    return 4 * bytes + jsonParseBytesAlways;
}

// And while it is parsed, all of it counted: no more than its budget.
std::size_t parseAllowance(std::size_t bytes)
{
    return maxJsonParseBytesPerTextByte * bytes + jsonParseBytesAlways;
}

enum class Outcome {
    // Read, equal to the JSON library's own value.
    asTheLibrary,
    // Read; the library's own value is too costly to compare with.
    read,
    refused,
};

struct ShapeCase {
    const char* name;
    std::function<std::string()> text;
    Outcome outcome;
};
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class JsonShapes : public testing::TestWithParam<ShapeCase> { };

TEST_P(JsonShapes, ReadWithinTheirLimitsOrAreRefusedBeforeTheirValueIsBuilt)
{
    const std::string text = GetParam().text();
    std::optional<Json> value;
    std::string refusal;
    std::size_t peak = 0;
    {
        const test::AllocationMeter heap;
        try {
            value = parseJson(text);
        } catch (const JsonLimitError& error) {
            refusal = error.what();
        }
        peak = heap.peakBytes();
    }
    EXPECT_LE(peak, parseAllowance(text.size())) << text.size() << " bytes";
    if (GetParam().outcome == Outcome::refused) {
        EXPECT_FALSE(value) << "read";
        // The measuring alone: nothing of the value is built.
        EXPECT_LT(peak, measureAllowance(text.size())) << refusal;
    } else {
        ASSERT_TRUE(value) << refusal;
        if (GetParam().outcome == Outcome::asTheLibrary) {
            EXPECT_EQ(*value, Json::parse(text));
        }
    }

    // The install check judges the text alike, by its measuring alone.
    const test::AllocationMeter heap;
    if (GetParam().outcome == Outcome::refused)
        EXPECT_THROW(checkJsonLimits(text), JsonLimitError);
    else
        EXPECT_NO_THROW(checkJsonLimits(text));
    EXPECT_LT(heap.peakBytes(), measureAllowance(text.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, JsonShapes,
    testing::Values(ShapeCase {"arraysAtTheNestingLimit", [] { return test::nestedArrays(maxJsonNesting); },
                        Outcome::asTheLibrary},
        ShapeCase {"arraysPastIt", [] { return test::nestedArrays(maxJsonNesting + 1); }, Outcome::refused},
        ShapeCase {"objectsAtTheNestingLimit", [] { return nestedObjects(maxJsonNesting); }, Outcome::asTheLibrary},
        ShapeCase {"objectsPastIt", [] { return nestedObjects(maxJsonNesting + 1); }, Outcome::refused},
        ShapeCase {"pastItInAMemberNoRecordReads",
            [] { return test::withUnreadMember(R"({"name":"n","count":1})", test::nestedArrays(maxJsonNesting)); },
            Outcome::refused},
        ShapeCase {"pastItAfterMegabytes",
            [] { return "[" + filled("0", std::size_t(4) << 20) + "," + test::nestedArrays(maxJsonNesting) + "]"; },
            Outcome::refused},
        ShapeCase {"duplicateKeys", [] { return members(100000, true); }, Outcome::asTheLibrary},
        ShapeCase {"longEscapedStrings",
            [] {
                std::string escaped;
                for (int i = 0; i < 40000; ++i)
                    escaped += "\\u00e9\\n";
                return "[\"" + escaped + "\",{\"" + escaped + "\":\"" + escaped + "\"}]";
            },
            Outcome::asTheLibrary},
        ShapeCase {"smallNumbers", [] { return filled("0", std::size_t(1) << 20); }, Outcome::asTheLibrary},
        ShapeCase {"literals", [] { return filled("true", std::size_t(4) << 20); }, Outcome::asTheLibrary},
        ShapeCase {"blanks", [] { return "[0" + std::string(std::size_t(4) << 20, ' ') + "]"; }, Outcome::asTheLibrary},
        ShapeCase {"longTextAmongSmallNumbers",
            [] { return "[\"" + std::string(std::size_t(1) << 20, 'x') + "\"," + filled("0", std::size_t(3) << 20) + "]"; },
            Outcome::asTheLibrary},
        ShapeCase {"pairsOfSmallNumbers", [] { return filled("[1,2]", std::size_t(4) << 20); }, Outcome::refused},
        ShapeCase {"emptyArrays", [] { return filled("[]", std::size_t(4) << 20); }, Outcome::refused},
        ShapeCase {"emptyObjects", [] { return filled("{}", std::size_t(4) << 20); }, Outcome::refused},
        ShapeCase {"emptyStrings", [] { return filled("\"\"", std::size_t(4) << 20); }, Outcome::refused},
        ShapeCase {"arraysOfOneArrayNestedToTheLimit",
            [] { return filled(test::nestedArrays(maxJsonNesting - 1), std::size_t(4) << 20); }, Outcome::refused}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// The library's own parse finds each key of an object by walking its
// members: too slow to compare with at this many. The members are read in
// order, each once.
TEST(JsonShapes, ManyMembersReadInTheirOrder)
{
    constexpr std::size_t count = 200000;
    const std::string text = members(count, false);
    const test::AllocationMeter heap;
    const Json value = parseJson(text);
    EXPECT_LE(heap.peakBytes(), parseAllowance(text.size()));
    ASSERT_EQ(value.size(), count);
    std::size_t i = 0;
    for (auto member = value.begin(); member != value.end(); ++member, ++i) {
        ASSERT_EQ(member.key(), "k" + std::to_string(i));
        ASSERT_EQ(member.value(), i);
    }
}

// The JSON library drops an array by moving its elements into a list of
// their own first: a member of small values would take twice its value
// again. dropJson takes nothing beside the value, nested or not.
TEST(JsonShapes, AValueIsDroppedHoldingNothingBesideIt)
{
    for (const std::string& member : {filled("0", std::size_t(1) << 20), filled("[0,0,0,0,0,0,0,0,0,0,0,0]", std::size_t(1) << 20)}) {
        Json value = parseJson(test::withUnreadMember(R"({"name":"n"})", member));
        const test::AllocationMeter heap;
        dropJson(value);
        EXPECT_LT(heap.peakBytes(), std::size_t(4) << 10);
        EXPECT_TRUE(value.is_null());
    }
}

} // namespace
} // namespace pellowmar
