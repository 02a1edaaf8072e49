// Text lookups run for every visible text of every view refresh; each should
// stay a couple of hash lookups.
#include "text/content-copy.h"
#include "text/copy.h"
#include "text/text-table.h"

#include <benchmark/benchmark.h>

namespace {

using pellowmar::Copy;
using pellowmar::UILanguage;

// Copy::uiTable() is called once before the timed loop, so any cost of the table's first use stays
// out of the measured iterations.
void interfaceRow(benchmark::State& state)
{
    Copy::uiTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(Copy::text("关于 pellowmar", UILanguage::fr));
}
BENCHMARK(interfaceRow);

void contentRowWithInstalledCopy(benchmark::State& state)
{
    // Installs a content table built from Copy::contentTable(), so that Copy::text can find
    // content rows such as this name.
    pellowmar::installContentCopy(std::make_shared<pellowmar::TextTable>(Copy::contentTable()));
    for (auto _ : state)
        benchmark::DoNotOptimize(Copy::text("墨团", UILanguage::ja));
    // Clears the installed content copy, so later benchmarks run without it.
    pellowmar::installContentCopy(nullptr);
}
BENCHMARK(contentRowWithInstalledCopy);

void composedText(benchmark::State& state)
{
    const Copy copy{UILanguage::ko};
    for (auto _ : state)
        benchmark::DoNotOptimize(copy.changeSlot(2, "墨团"));
}
BENCHMARK(composedText);

void slotListHint(benchmark::State& state)
{
    const Copy copy{UILanguage::en};
    for (auto _ : state)
        benchmark::DoNotOptimize(copy.missingWidgetsHint({0, 3, 5, 8}));
}
BENCHMARK(slotListHint);

} // namespace
