// JSON texts of every shape at a size read from outside, parsed by parseJson
// (base/json.h) and, as the yardstick without limits, by the JSON library's
// own parse: how long each takes, and the heap memory it takes at most and
// keeps, as multiples of the text's bytes (counters "peak" and "held";
// "refused" is 1 where parseJson refuses the text, beyond the limits every
// text is held to). Then the streaming reader (base/json-stream.h) over a
// text whose member no reader looks at is made of such a shape.
//
// The heap is counted by the allocation meter on the benchmark's thread
// (tests/support/allocation-meter.h), so the figures are the allocator's, not
// the process's resident memory, up to the value's end: the library's
// destruction of a value briefly takes as much again as its largest array's
// elements, whoever parsed it.
#include "base/json-stream.h"
#include "base/json.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/nested-json.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace pellowmar;

constexpr std::size_t textBytes = std::size_t(4) << 20;

std::string filled(std::string_view value)
{
    return test::arrayOf(value, textBytes / (value.size() + 1) + 1);
}

std::string members(bool sameKey)
{
    std::string text = "{";
    for (std::size_t i = 0; text.size() < textBytes; ++i)
        text += (i ? ",\"k" : "\"k") + (sameKey ? std::string() : std::to_string(i)) + "\":0";
    return text + "}";
}

std::string longEscaped()
{
    std::string text = "[\"";
    while (text.size() < textBytes)
        text += "\\u00e9";
    return text + "\"]";
}

struct Shape {
    const char* name;
    std::function<std::string()> text;
    // The library's own parse of it takes too long to be a yardstick (it
    // finds each key of an object by walking its members).
    bool libraryToo = true;
};

const Shape shapes[] = {
    {"smallNumbers", [] { return filled("0"); }},
    {"pairsOfSmallNumbers", [] { return filled("[1,2]"); }},
    {"emptyArrays", [] { return filled("[]"); }},
    {"emptyObjects", [] { return filled("{}"); }},
    {"emptyStrings", [] { return filled("\"\""); }},
    {"literals", [] { return filled("true"); }},
    {"blanks", [] { return "[0" + std::string(textBytes, ' ') + "]"; }},
    // Nested as deep as a member of an object may nest them.
    {"arraysNestedToTheLimit", [] { return filled(test::nestedArrays(maxJsonNesting - 2)); }},
    {"manyMembers", [] { return members(false); }, false},
    {"oneKeyGivenAgainAndAgain", [] { return members(true); }},
    {"longEscapedString", [] { return longEscaped(); }},
    {"arraysNestedPastTheLimit", [] { return test::nestedArrays(textBytes / 2); }},
};

void report(benchmark::State& state, std::size_t bytes, std::size_t peak, std::ptrdiff_t held, bool refused)
{
    state.counters["peak"] = double(peak) / double(bytes);
    state.counters["held"] = double(held) / double(bytes);
    state.counters["refused"] = refused ? 1 : 0;
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}

void ParseJson(benchmark::State& state, const Shape& shape)
{
    const std::string text = shape.text();
    std::size_t peak = 0;
    std::ptrdiff_t held = 0;
    bool refused = false;
    for (auto _ : state) {
        const test::AllocationMeter heap;
        try {
            const Json value = parseJson(text);
            held = heap.heldBytes();
            peak = heap.peakBytes();
        } catch (const JsonLimitError&) {
            refused = true;
            peak = heap.peakBytes();
        }
    }
    report(state, text.size(), peak, held, refused);
}

void LibraryParse(benchmark::State& state, const Shape& shape)
{
    const std::string text = shape.text();
    std::size_t peak = 0;
    std::ptrdiff_t held = 0;
    for (auto _ : state) {
        const test::AllocationMeter heap;
        const Json value = Json::parse(text);
        held = heap.heldBytes();
        peak = heap.peakBytes();
        // Its destruction, which takes the library a copy of its largest
        // array's elements, is not counted.
    }
    report(state, text.size(), peak, held, false);
}

// The text's one array member of a record read as it streams, beside a
// member no reader looks at made of the shape.
void StreamPastIt(benchmark::State& state, const Shape& shape)
{
    const std::string text = test::withUnreadMember(R"({"items":[{"id":1}]})", shape.text());
    std::size_t peak = 0;
    bool refused = false;
    for (auto _ : state) {
        const test::AllocationMeter heap;
        try {
            streamArrayMember(text, "items", [] {}, [](const Json& item) { benchmark::DoNotOptimize(&item); });
        } catch (const JsonLimitError&) {
            refused = true;
        }
        peak = heap.peakBytes();
    }
    report(state, text.size(), peak, 0, refused);
}

const bool registered = [] {
    for (const Shape& shape : shapes) {
        benchmark::RegisterBenchmark((std::string("ParseJson/") + shape.name).c_str(), ParseJson, shape)
            ->Unit(benchmark::kMillisecond);
        if (shape.libraryToo)
            benchmark::RegisterBenchmark((std::string("LibraryParse/") + shape.name).c_str(), LibraryParse, shape)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("StreamPastIt/") + shape.name).c_str(), StreamPastIt, shape)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
