// Loading a content version's catalog whose scene texts are far too long: a
// name, a style and a category of `range(0)` MiB, one in each index file. The
// texts are dropped, but a person's start still reads and decodes them all.
//
// - LoadCatalog: loadContentCatalog on the three files.
// - ParseIndexFiles: the yardstick, reading and parsing the same three files
//   and nothing more; no loader of these files can do less.
// - ParseManyMembers / LibraryParseManyMembers: an index file's object of
//   `range(0)` members, parsed by parseJson and by the JSON library's own
//   parse, whose objects find each new key by walking their members.
#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellowmar;

struct OverlongVersion {
    test::VersionFolder version;

    explicit OverlongVersion(std::size_t rowBytes)
    {
        const std::string row(rowBytes, 'x');
        version.scenes = {test::makeScene(1, "alpha", "s1"), test::makeScene(2, "alpha", "s2")};
        version.storyScenes = std::vector<WorldScene> {test::makeScene(3, "beta", "s3")};
        version.performerScenes = std::vector<WorldScene> {test::makeScene(4, "gamma", "s4")};
        version.scenes[0].name = row;
        (*version.storyScenes)[0].style = row;
        (*version.performerScenes)[0].category = row;
        version.writeIndex();
    }
};

void LoadCatalog(benchmark::State& state)
{
    const OverlongVersion folder(std::size_t(state.range(0)) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(loadContentCatalog(folder.version.catalogFile(), false));
    state.SetBytesProcessed(state.iterations() * 3 * (state.range(0) << 20));
}

void ParseIndexFiles(benchmark::State& state)
{
    const OverlongVersion folder(std::size_t(state.range(0)) << 20);
    for (auto _ : state) {
        for (const char* name : {"catalog.json", "stories.json", "performer-scenes.json"})
            benchmark::DoNotOptimize(parseJson(readFile(folder.version.path() / name, FollowLinks::yes, maxSceneListingBytes)));
    }
    state.SetBytesProcessed(state.iterations() * 3 * (state.range(0) << 20));
}

std::string objectOfMembers(std::int64_t members)
{
    std::string text = "{";
    for (std::int64_t i = 0; i < members; ++i)
        text += "\"k" + std::to_string(i) + "\":1,";
    text.back() = '}';
    return text;
}

void ParseManyMembers(benchmark::State& state)
{
    const std::string text = objectOfMembers(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text));
}

void LibraryParseManyMembers(benchmark::State& state)
{
    const std::string text = objectOfMembers(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
}

BENCHMARK(LoadCatalog)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseIndexFiles)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseManyMembers)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryParseManyMembers)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
