// Building a long free-route round plan, and evaluating it at every tick as the
// stage view does frame by frame.
//
// The ...WithTitles benchmarks do the same for a document read as the sprite
// loader reads it, whose jump and landing titles (the titles of most phases)
// have the given number of bytes: 8 is the yardstick, 1024 the longest title
// that is kept, 4 MiB and 30 MiB titles that are not. Plan and frame should
// take about as long for each; reading the document, about as long as
// parsing its JSON.
#include "base/json.h"
#include "performance/document-performer.h"
#include "performance/performance-document.h"
#include "tests/performance/fixtures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pellowmar;

struct Round {
    std::shared_ptr<const SpriteHero> hero;
    std::shared_ptr<const Choreography> choreography;
    StageCast cast = test::gridCast(3, 3);
    StageGeometry geometry = test::gridGeometry(3, 3);
};

// A 3 x 3 free route whose jumps and climbs last long enough for about 3,000
// one-tick phases.
const Round& round()
{
    static const Round value = [] {
        Json json = test::freeRouteJson({"mira/s4"});
        auto& route = json["freeRoute"];
        route["entrance"]["air"]["ticks"] = 240;
        route["moves"]["across"]["ticks"] = 240;
        route["moves"]["down"]["ticks"] = 240;
        route["climb"]["reach"]["ticks"] = 240;
        const auto document = test::decoded(json);
        document->validate();
        Round r;
        r.hero = test::freeRouteHero(document).build();
        r.choreography = documentMakeChoreography("mira", r.hero);
        return r;
    }();
    return value;
}

void buildPlans(benchmark::State& state, const Round& r)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        RoundPlan plan = buildRoundPlan(*r.choreography, r.cast, r.geometry, r.hero);
        entries = plan.entries.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void buildFreeRoutePlan(benchmark::State& state)
{
    buildPlans(state, round());
}
BENCHMARK(buildFreeRoutePlan)->Unit(benchmark::kMillisecond);

void evaluateEveryTick(benchmark::State& state)
{
    const Round& r = round();
    const RoundPlan plan = buildRoundPlan(*r.choreography, r.cast, r.geometry, r.hero);
    const auto ticks = static_cast<std::int64_t>(plan.duration * 24);
    for (auto _ : state) {
        for (std::int64_t k = 0; k <= ticks; ++k) {
            RoundPlan::Moment moment = plan.frame(static_cast<double>(k) / 24);
            benchmark::DoNotOptimize(moment);
        }
    }
    state.counters["entries"] = static_cast<double>(plan.entries.size());
    state.SetItemsProcessed(state.iterations() * (ticks + 1));
}
BENCHMARK(evaluateEveryTick)->Unit(benchmark::kMillisecond);

const std::vector<std::size_t>& titleBytes()
{
    static const std::vector<std::size_t> sizes {8, 1024, std::size_t(4) << 20, std::size_t(30) << 20};
    return sizes;
}

void titleSizes(benchmark::internal::Benchmark* benchmark)
{
    for (const std::size_t bytes : titleBytes())
        benchmark->Arg(static_cast<std::int64_t>(bytes));
}

// The long route of round() as its file holds it, its jump and landing titles
// `bytes` long.
std::string documentWithTitles(std::size_t bytes)
{
    Json json = test::freeRouteJson({"mira/s4"});
    auto& route = json["freeRoute"];
    for (const char* air : {"/entrance/air", "/moves/across", "/moves/down"}) {
        route[Json::json_pointer(air)]["ticks"] = 240;
        route[Json::json_pointer(air)]["title"] = "@title@";
    }
    route["climb"]["reach"]["ticks"] = 240;
    route["landing"][0]["title"] = "@title@";
    std::string document = dumpJson(json);
    const std::string title(bytes, 't');
    for (std::size_t at = document.find("@title@"); at != std::string::npos; at = document.find("@title@", at + title.size()))
        document.replace(at, 7, title);
    return document;
}

// documentWithTitles(bytes) read through the loader's reader. The documents
// of every size are read at once, before the first is measured: reading and
// dropping the long titles frees blocks large enough to raise glibc's trim
// threshold, which makes later allocations cheaper, and every size should
// meet the allocator alike.
const Round& roundWithTitles(std::size_t bytes)
{
    static const std::map<std::size_t, Round> rounds = [] {
        std::map<std::size_t, Round> read;
        for (const std::size_t size : titleBytes()) {
            const auto decoded = decodeValidatedDocument(documentWithTitles(size));
            if (!decoded)
                throw std::runtime_error("the document with long titles was not read");
            Round r;
            r.hero = test::freeRouteHero(decoded).build();
            r.choreography = documentMakeChoreography("mira", r.hero);
            read.emplace(size, std::move(r));
        }
        return read;
    }();
    return rounds.at(bytes);
}

// Reads documentWithTitles(range(0)) with `read` in every iteration.
template <typename Read>
void readDocuments(benchmark::State& state, Read read)
{
    const std::string document = documentWithTitles(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(read(document));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

// Reading the document as the sprite loader does, once a start; its yardstick
// is parseDocumentWithTitles, the JSON parse alone, which no reader of the
// file can skip.
void decodeDocumentWithTitles(benchmark::State& state)
{
    readDocuments(state, [](std::string_view document) { return decodeValidatedDocument(document); });
}
BENCHMARK(decodeDocumentWithTitles)->Apply(titleSizes)->Unit(benchmark::kMillisecond);

void parseDocumentWithTitles(benchmark::State& state)
{
    readDocuments(state, [](std::string_view document) { return parseJson(document); });
}
BENCHMARK(parseDocumentWithTitles)->Apply(titleSizes)->Unit(benchmark::kMillisecond);

void buildFreeRoutePlanWithTitles(benchmark::State& state)
{
    buildPlans(state, roundWithTitles(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(buildFreeRoutePlanWithTitles)->Apply(titleSizes)->Unit(benchmark::kMillisecond);

// One frame: the plan's moment at a round position, taken every tick.
void frameWithTitles(benchmark::State& state)
{
    const Round& r = roundWithTitles(static_cast<std::size_t>(state.range(0)));
    const RoundPlan plan = buildRoundPlan(*r.choreography, r.cast, r.geometry, r.hero);
    const auto ticks = static_cast<std::int64_t>(plan.duration * 24);
    std::int64_t k = 0;
    for (auto _ : state) {
        RoundPlan::Moment moment = plan.frame(static_cast<double>(k) / 24);
        benchmark::DoNotOptimize(moment);
        k = k == ticks ? 0 : k + 1;
    }
    state.counters["entries"] = static_cast<double>(plan.entries.size());
}
BENCHMARK(frameWithTitles)->Apply(titleSizes)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
