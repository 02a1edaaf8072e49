// Building a long free-route round plan, and evaluating it at every tick as the
// stage view does frame by frame.
#include "performance/document-performer.h"
#include "tests/performance/fixtures.h"

#include <benchmark/benchmark.h>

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

void buildFreeRoutePlan(benchmark::State& state)
{
    const Round& r = round();
    std::size_t entries = 0;
    for (auto _ : state) {
        RoundPlan plan = buildRoundPlan(*r.choreography, r.cast, r.geometry, r.hero);
        entries = plan.entries.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["entries"] = static_cast<double>(entries);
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

} // namespace

BENCHMARK_MAIN();
