// Generating the demo content version of the whole roster and publishing it in
// the content service's layout, as a fresh machine's first run does. Measure
// on two cores: taskset -c 0,1 build/bench/demo-content-bench
//
// "Time" is the wall time of one generation and publication; "CPU" is the CPU
// time of the whole process for it: the generator draws the performers on
// threads of its own while the calling thread waits.
#include "tools/demo-content/demo-publication.h"
#include "tools/demo-content/demo-version.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void GenerateAndPublish(benchmark::State& state)
{
    const fs::path root = fs::temp_directory_path() / ("demo-content-bench-" + std::to_string(::getpid()));
    std::size_t files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root);
        state.ResumeTiming();
        const auto manifest = pellowmar::demo::generateDemoContent(root / "version");
        pellowmar::demo::publishDemoContent(root / "version", root / "site");
        files = manifest.files.size();
    }
    state.counters["files"] = static_cast<double>(files);
    fs::remove_all(root);
}
BENCHMARK(GenerateAndPublish)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
