// Building the round plans of the three native choreographies on their story
// grids. The stage player builds a plan once per stage and caches it; the
// skate-runup plan includes the search for the cat's reactions, which samples
// every phase spent in the cat's cell.
#include "tests/performance/aying-hero.h"
#include "tests/performance/fixtures.h"
#include "tests/performance/shiyue-hero.h"
#include "tests/performance/skate-runup-hero.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellowmar;

void measure(benchmark::State& state, const Choreography& choreography, const StageCast& cast,
    const StageGeometry& geometry, const std::shared_ptr<const SpriteHero>& hero)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        RoundPlan plan = buildRoundPlan(choreography, cast, geometry, hero);
        entries = plan.entries.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void ayingRound(benchmark::State& state)
{
    const auto hero = test::ayingHero(0.01, 0.02).build();
    measure(state, AyingChoreography(hero), test::ayingCast(test::ayingExchangedOrder), test::gridGeometry(2, 3),
        hero);
}
BENCHMARK(ayingRound);

void shiyueRound(benchmark::State& state)
{
    const auto hero = test::shiyueHero().build();
    measure(state, ShiyueChoreography(hero), test::shiyueCast(test::shiyueStoryCells), test::gridGeometry(3, 3),
        hero);
}
BENCHMARK(shiyueRound);

void skateRunupRound(benchmark::State& state)
{
    const auto hero = test::skateHero().build();
    measure(state, SkateRunupChoreography(hero, true), test::skateCast(test::skateSolvedOrder),
        test::gridGeometry(2, 3, 164, 0), hero);
}
BENCHMARK(skateRunupRound);

} // namespace

BENCHMARK_MAIN();
