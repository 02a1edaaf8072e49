// Launch housekeeping and the local-data scan on a store of 3 versions and
// 2,000 files, as a user who kept a few performers through updates has it.
//
// - LaunchHousekeeping: the whole launch step (staging cleanup, pins,
//   promotion, the performers in use and their files, pruning). The user waits
//   on it at every launch; the goal is under 100 ms. The store is laid out so
//   that nothing is pruned and every run does the same work: a performer in use
//   whose arrangement the live content cannot read keeps its files in the two
//   older versions.
// - UsageScan: every stored file with its size and performer.
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-library.h"
#include "content-store/local-content-storage.h"
#include "content/content-catalog-loading.h"
#include "store/sha256-digest.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"
#include "tests/support/temp-dir.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pellowmar;
namespace fs = std::filesystem;

constexpr int versions = 3;
constexpr int performers = 10;
constexpr int scenesPerPerformer = 51;
constexpr int spriteFilesPerPerformer = 16;

const char* const versionNames[versions] = {"aaaa0001", "bbbb0002", "cccc0003"};

struct Store {
    test::TempDir container;
    int files = 0;

    Store()
    {
        const fs::path state = container / SharedStore::stateFolderPath;
        const fs::path store = state / SharedStore::contentStoreName;
        Json downloaded = Json::array();
        for (int v = 0; v < versions; ++v) {
            const fs::path folder = store / versionNames[v];
            Json scenes = Json::array();
            std::vector<Json> listings;
            Json listed = Json::array();
            const auto add = [&](const std::string& path, const std::string& bytes) {
                writeFile(folder / path, bytes);
                listed.push_back({{"path", path}, {"sha256", sha256Hex(bytes)}, {"size", bytes.size()}});
                ++files;
            };
            for (int p = 0; p < performers; ++p) {
                const std::string id = "performer-" + std::to_string(p);
                std::vector<std::int64_t> ids;
                for (int s = 0; s < scenesPerPerformer; ++s) {
                    const std::int64_t sceneID = p * 1000 + s + 1;
                    ids.push_back(sceneID);
                    const WorldScene scene = test::makeScene(sceneID, id, id + "-scene-" + std::to_string(s));
                    scenes.push_back(scene.toJson());
                    fs::create_directories(folder / "Design");
                    add("Design/" + scene.file, "picture " + std::to_string(v) + std::to_string(sceneID));
                }
                listings.push_back(test::documentListing(id, p, ids));
                fs::create_directories(folder / (id + "-sprite"));
                {
                    const char* const named[] = {"manifest.json", "registration.json", "sprite-sheet-alpha.png"};
                    for (int f = 0; f < spriteFilesPerPerformer; ++f) {
                        const std::string name = f < 3 ? named[f] : "part-" + std::to_string(f) + ".png";
                        add(id + "-sprite/" + name, "sprite " + std::to_string(v * 100 + f));
                    }
                }
                if (v == 0) {
                    Json sceneFiles = Json::array();
                    for (int s = 0; s < scenesPerPerformer; ++s)
                        sceneFiles.push_back("Design/" + id + "-scene-" + std::to_string(s) + ".png");
                    downloaded.push_back({{"id", id}, {"name", id}, {"sprite", id + "-sprite"},
                        {"previousSprites", Json::array()}, {"scenes", sceneFiles}});
                }
            }
            add("catalog.json", dumpJson(Json {{"scenes", scenes}}));
            add("performer-directory.json",
                dumpJson(Json {{"format", 1}, {"performers", listings}, {"copy", Json::object()}}));
            writeFile(folder / ".manifest.json",
                dumpJson(Json {{"format", 1}, {"version", versionNames[v]}, {"files", listed}}));
        }
        writeFileAtomically(store / "current.json", dumpJson(Json {{"version", versionNames[versions - 1]}}));
        writeFileAtomically(state / "downloaded-performers.json", dumpJson(downloaded));
        // Performer 0 is in use by a desktop the live content cannot read;
        // performer 1 by the desktop an upgrade kept, which the live version
        // serves completely. The app has the live version's directory.
        writeFileAtomically(state / "desktop.json", R"({"schema":3,"composition":{"performer":"performer-0"}})");
        const std::string kept = R"({"composition":{"performer":"performer-1"}})";
        writeFileAtomically(state / "app-upgrade.json",
            dumpJson(Json {{"supported", Json::array()}, {"retired", Json::array()},
                {"recovery", {{"publication", base64Encode(Bytes(kept.begin(), kept.end()))}}}}));
        loadContentCatalog(store / versionNames[versions - 1] / "catalog.json", true);
    }
};

Store& store()
{
    static Store shared;
    return shared;
}

void LaunchHousekeeping(benchmark::State& state)
{
    Store& s = store();
    const ContentLibrary library {SharedStore(s.container.path())};
    for (auto _ : state) {
        const auto live = library.launchHousekeeping();
        if (!live)
            state.SkipWithError("no live version");
        benchmark::DoNotOptimize(live);
    }
    std::error_code error;
    for (const char* name : versionNames) {
        if (!fs::exists(library.storeFolder() / name, error))
            state.SkipWithError("housekeeping pruned a version the benchmark keeps");
    }
    state.counters["files"] = s.files;
}

void UsageScan(benchmark::State& state)
{
    Store& s = store();
    const LocalContentStorage storage {SharedStore(s.container.path())};
    std::size_t entries = 0;
    for (auto _ : state)
        entries = storage.entries().size();
    state.counters["entries"] = double(entries);
}

} // namespace

BENCHMARK(LaunchHousekeeping)->Unit(benchmark::kMillisecond);
BENCHMARK(UsageScan)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
