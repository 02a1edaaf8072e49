// Reading one array member of a text's top object as the text streams: the
// same elements, and the same error for the same text, as reading the member
// from the whole value; members read past are never built, and are held to
// the nesting limit all the same.
#include "base/json-stream.h"
#include "base/work-cancellation.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/nested-json.h"

#include <gtest/gtest.h>

#include <variant>

namespace pellowmar {
namespace {

struct Item {
    std::int64_t id = 0;

    static Item fromJson(const Json& json) { return {JsonReader(json).required<std::int64_t>("id")}; }
    Json toJson() const { return JsonWriter().set("id", id).take(); }
    bool operator==(const Item&) const = default;
};

// The items, or the error's words.
using Answer = std::variant<std::vector<Item>, std::string>;

Answer fromTheWholeValue(const std::string& text)
{
    try {
        return JsonReader(parseJson(text)).required<std::vector<Item>>("items");
    } catch (const JsonError& error) {
        return std::string(error.what());
    }
}

Answer streamed(const std::string& text, int* restarts = nullptr)
{
    std::vector<Item> items;
    try {
        streamArrayMember(
            text, "items",
            [&] {
                items.clear();
                if (restarts)
                    ++*restarts;
            },
            [&](const Json& item) { items.push_back(Item::fromJson(item)); });
        return items;
    } catch (const JsonError& error) {
        return std::string(error.what());
    }
}

class JsonStream : public testing::TestWithParam<std::string> { };

TEST_P(JsonStream, AnswersAsReadingTheWholeValue)
{
    EXPECT_EQ(streamed(GetParam()), fromTheWholeValue(GetParam()));
}

const std::string longText(70 * 1024, 'x');

INSTANTIATE_TEST_SUITE_P(Texts, JsonStream,
    testing::Values(R"({"items":[{"id":1},{"id":2}]})", R"({"items":[]})",
        R"({"before":[[[1]],{"items":[{"id":9}]}],"items":[{"id":1,"x":{"deep":[[{}]]}}],"after":"s"})",
        R"({"items":[{"id":1}],"items":[{"id":2},{"id":3}]})", R"({"items":[{"id":"x"}],"items":[{"id":2}]})",
        R"({"items":[{"id":1}],"items":{}})", R"({"items":[{"id":1}],"items":null})", R"({"items":null})",
        R"({"items":3})", R"({"items":{"id":1}})", R"({"items":"[]"})", R"({})", R"([{"items":[]}])", R"("items")",
        R"({"items":[{"id":1},{"id":"2"},{"id":"3"}]})", R"({"items":[{"id":1},7]})", R"({"items":[{"id":2.5}]})",
        R"({"items":[{"id":"x"}],)", R"({"items":[{"id":1}] "x":1})", R"({"items":[{"id":1})", "",
        R"({"items":[{"id":1,"id":2}]})",
        "{\"items\":[{\"id\":1,\"text\":\"" + longText + "\"}],\"skipped\":\"" + longText + "\"}",
        "{\"" + longText + "\":[1],\"items\":[{\"id\":4}]}", "{\"items\":[{\"id\":1}],\"text\":\"" + longText),
    [](const testing::TestParamInfo<std::string>& info) { return "text" + std::to_string(info.index); });

TEST(JsonStream, EachOccurrenceOfTheMemberStartsAfresh)
{
    int restarts = 0;
    EXPECT_EQ(streamed(R"({"items":[{"id":1}],"x":0,"items":[{"id":2}]})", &restarts), Answer(std::vector {Item {2}}));
    EXPECT_EQ(restarts, 2);
}

// A member no reader looks at is read past: nested to the limit, it costs
// its measuring alone; past the limit, the text is refused, as a parse of the
// whole value refuses it.
TEST(JsonStream, MembersReadPastAreHeldToTheNestingLimitButNeverBuilt)
{
    const std::string nests = test::arrayOf(test::nestedArrays(maxJsonNesting - 2), 17000);
    const std::string within = test::withUnreadMember(R"({"items":[{"id":1}]})", nests);
    ASSERT_GT(within.size(), std::size_t(4) << 20);
    const test::AllocationMeter heap;
    EXPECT_EQ(streamed(within), Answer(std::vector {Item {1}}));
    // The JSON library's own record of a run of brackets, up to three times
    // the run while it grows.
    EXPECT_LT(heap.peakBytes(), 4 * within.size());
    EXPECT_THROW(parseJson(within), JsonLimitError) << "its whole value would take 32 times its size";

    const std::string past = test::withUnreadMember(R"({"items":[{"id":1}]})", test::nestedArrays(maxJsonNesting));
    EXPECT_THROW(streamArrayMember(past, "items", [] {}, [](const Json&) {}), JsonLimitError);
    const std::string inAnItem = R"({"items":[{"id":1,"x":)" + test::nestedArrays(maxJsonNesting - 2) + "}]}";
    EXPECT_THROW(streamArrayMember(inAnItem, "items", [] {}, [](const Json&) {}), JsonLimitError);
}

// Each element is built alone and dropped: the heap holds one element's
// value besides what the caller keeps of them.
TEST(JsonStream, HoldsOneElementAtATime)
{
    std::string text = R"({"items":[)";
    for (int i = 0; i < 20000; ++i)
        text += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":")" + std::string(200, 'n')
            + R"(","more":[1,2,3,4,5,6,7,8]})";
    text += "]}";
    std::size_t count = 0;
    const test::AllocationMeter heap;
    streamArrayMember(text, "items", [] {}, [&count](const Json&) { ++count; });
    EXPECT_EQ(count, 20000u);
    EXPECT_LT(heap.peakBytes(), std::size_t(64) << 10);
}

TEST(JsonStream, StopsInsideACancelledJobOnly)
{
    const std::string text = R"({"items":)" + test::arrayOf(R"({"id":1})", 20000) + "}";
    CancellationSource cancelled;
    cancelled.cancel();
    {
        const WorkCancellationScope job(cancelled.token());
        EXPECT_THROW(streamArrayMember(text, "items", [] {}, [](const Json&) {}), CancelledError);
    }
    std::size_t count = 0;
    streamArrayMember(text, "items", [] {}, [&count](const Json&) { ++count; });
    EXPECT_EQ(count, 20000u);
}

} // namespace
} // namespace pellowmar
