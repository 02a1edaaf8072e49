/*
 * Builds a demo version from the built-in roster. Every performer's sprite folder and every scene
 * picture is queued as a job, and the jobs run in parallel. Once they have finished, the index
 * files and the performer directory are written from the same scene records. The manifest is
 * computed last over the folder's files and stored as ".manifest.json". Each scene picture's
 * randomness comes from the seed mixed with the scene ID, so its bytes do not depend on which
 * thread paints it or when.
 */
#include "tools/demo-content/demo-version.h"

#include "base/file.h"
#include "content/performer.h"
#include "content/performer-category.h"
#include "content/scene-identity.h"
#include "content/world-scene.h"
#include "store/sha256-digest.h"
#include "tools/demo-content/demo-random.h"
#include "tools/demo-content/performer-sprites.h"
#include "tools/demo-content/scene-names.h"
#include "tools/demo-content/scene-pictures.h"
#include "tools/demo-content/sprite-folder-builder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pellowmar::demo {

namespace fs = std::filesystem;

namespace {

// Runs the jobs on as many threads as the machine has cores; the first error
// is thrown once all have stopped.
void runJobs(const std::vector<std::function<void()>>& jobs)
{
    std::atomic<std::size_t> next {0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        // Each thread takes the next index atomically, so every job runs on exactly one thread;
        // once an index passes the end, the thread stops.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i]();
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                // Moving the counter to the end makes each thread stop after its current job, so
                // the jobs that have not started yet are skipped after a failure.
                next = jobs.size();
            }
        }
    };
    // The thread count is at least one, because hardware_concurrency may report 0, and at most one
    // thread per job.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, jobs.size());
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i)
        pool.emplace_back(work);
    // The calling thread works as the first worker, so only threads - 1 extra threads are started.
    work();
    for (std::thread& thread : pool)
        thread.join();
    // The error is rethrown only after every thread has been joined, so no thread outlives the
    // locals it uses.
    if (failure)
        std::rethrow_exception(failure);
}

std::string slugOf(std::int64_t sceneID)
{
    const std::string& key = SceneIdentity::legacyIDs().at(sceneID).key;
    // Returns the text after the first '/', so a key "p/s" gives "s"; a key without '/' is
    // returned whole, because npos + 1 wraps to 0.
    return key.substr(key.find('/') + 1);
}

// The scene records use texts every interface language has: a name of the
// scene's own (its picture's place among the performer's scenes), the
// performer's summary and its category.
WorldScene sceneRecord(const Performer& performer, std::size_t index)
{
    const std::int64_t id = performer.sceneIDs.at(index);
    const std::string category(rawValue(performer.category));
    WorldScene scene;
    scene.id = id;
    scene.key = SceneIdentity::legacyIDs().at(id).key;
    scene.performer = performer.id;
    scene.name = demoSceneName(index);
    scene.style = category;
    scene.description = performer.summary;
    scene.category = category;
    scene.file = performer.id + "/" + slugOf(id) + ".png";
    WorldScene::OcclusionMasks masks;
    // Each feature's rectangle becomes a four-corner polygon, starting top-left and going through
    // top-right, bottom-right and bottom-left.
    for (const SceneFeature& feature : sceneMasks(id)) {
        const QRectF& r = feature.rect;
        masks[feature.mask] = {{{r.left(), r.top()}, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}}};
    }
    // Occlusion masks are set only when the scene has at least one feature.
    if (!masks.empty())
        scene.occlusionMasks = std::move(masks);
    return scene;
}

Json sceneList(const std::vector<WorldScene>& scenes)
{
    Json list = Json::array();
    for (const WorldScene& scene : scenes)
        list.push_back(scene.toJson());
    return Json {{"scenes", list}};
}

// The directory lists the roster as it is built into the app; each listing's
// engine names the built-in runtime, so that the runtimes, geometry checks and
// refusal texts stay those of the build.
Json directoryListing(const Performer& performer, std::size_t order)
{
    Json layouts;
    // A performer offering as many grid sizes as exist is written as "all"; the check compares
    // counts only.
    if (performer.layouts.size() == GridSize::all().size()) {
        layouts = "all";
    } else {
        layouts = Json::array();
        for (const GridSize& grid : performer.layouts)
            layouts.push_back(grid.id());
    }
    // Three performers named by ID require their own native runtime, a performer without a story
    // requires the free route, and every other performer requires the fixed layout.
    std::string requirement = "core.layout.fixed@1";
    if (performer.id == "aying" || performer.id == "shiyue" || performer.id == "skate-runup")
        requirement = "native." + performer.id + "@1";
    else if (!performer.story)
        requirement = "core.route.free@1";
    Json listing = {
        {"id", performer.id},
        {"order", order},
        {"name", performer.name},
        {"summary", performer.summary},
        {"category", std::string(caseName(performer.category))},
        {"layouts", layouts},
        {"sprite", performer.sprite},
        {"clips", performer.clips},
        {"portrait", {{"clip", performer.portrait.clip}, {"frame", performer.portrait.frame}}},
        {"pixelArt", performer.pixelArt},
        {"sceneIDs", performer.sceneIDs},
        {"aliases", performer.searchAliases},
        {"engine", {{"kind", "builtin"}}},
        {"requires", {requirement}},
    };
    if (const auto& story = performer.story)
        listing["story"] = {{"id", story->id}, {"grid", story->grid.id()}, {"scenes", story->scenes}, {"pairs", story->pairs}};
    return listing;
}

} // namespace

ContentManifest manifestOfFolder(const fs::path& folder)
{
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(fs::relative(entry.path(), folder));
    std::vector<ContentManifest::File> files;
    for (const fs::path& relative : paths) {
        const std::string path = relative.generic_string();
        // Both manifest copies are left out, so writing ".manifest.json" afterwards does not
        // change the manifest computed on the next run.
        if (path == ".manifest.json" || path == ".remote-manifest.json")
            continue;
        const std::string bytes = readFile(folder / relative);
        files.push_back({path, sha256Hex(bytes), static_cast<std::int64_t>(bytes.size())});
    }
    // Sorting by path makes the listing, and with it the version, independent of the directory
    // iteration order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    std::string listing;
    for (const ContentManifest::File& file : files)
        listing += file.path + '\n' + file.sha256 + '\n';
    // The version is the first 16 hex digits of the SHA-256 of lines "path\ndigest\n" for every
    // file, so any change to a file's name or content changes it.
    return ContentManifest {1, sha256Hex(listing).substr(0, 16), std::move(files)};
}

ContentManifest generateDemoContent(const fs::path& folder, std::uint64_t seed)
{
    if (fs::exists(folder) && !fs::is_empty(folder))
        throw std::invalid_argument("the folder " + folder.string() + " is not empty");
    createDirectories(folder);

    const std::vector<Performer>& roster = Performer::builtIn();
    std::vector<std::function<void()>> jobs;
    // The sprite folders take longest; they start first.
    for (const Performer& performer : roster) {
        // The job captures the folder and the performer by reference; this holds because runJobs
        // returns only after every job has finished.
        jobs.push_back([&folder, &performer] {
            SpriteFolderBuilder sprites(spriteCellSide);
            buildSprites(performer, sprites);
            sprites.write(folder / performer.sprite);
        });
    }
    std::vector<WorldScene> freeScenes, storyScenes;
    for (const Performer& performer : roster) {
        const std::vector<SceneDesign> designs = sceneDesigns(performer);
        for (std::size_t i = 0; i < performer.sceneIDs.size(); ++i) {
            const WorldScene scene = sceneRecord(performer, i);
            (performer.story ? storyScenes : freeScenes).push_back(scene);
            // The scene's seed depends only on the version seed and the scene ID.
            const std::uint64_t sceneSeed = DemoRandom(seed, static_cast<std::uint64_t>(scene.id)).next();
            // The picture goes under "Design/" at the scene's file path, which has the form
            // "<performer>/<slug>.png".
            jobs.push_back([path = folder / "Design" / scene.file, design = designs[i], sceneSeed] {
                writeBytes(path, pngBytes(paintScene(design, sceneSeed, scenePictureSide)));
            });
        }
    }
    // A failed job throws here, before any index file or the manifest is written.
    runJobs(jobs);

    // Scenes of performers with a story are story scenes (the skate-runup
    // puzzle looks for its scenes there); the free performer's are the catalog.
    writeBytes(folder / "catalog.json", dumpJson(sceneList(freeScenes)));
    writeBytes(folder / "stories.json", dumpJson(sceneList(storyScenes)));
    writeBytes(folder / "performer-scenes.json", dumpJson(sceneList({})));
    Json listings = Json::array();
    // Each listing's order is the performer's position in the built-in roster.
    for (std::size_t i = 0; i < roster.size(); ++i)
        listings.push_back(directoryListing(roster[i], i));
    writeBytes(folder / "performer-directory.json",
        dumpJson(Json {{"format", 1}, {"performers", listings}, {"copy", demoSceneNameRows()}}));

    // The manifest is computed after every file has been written, so it also covers the index
    // files and the directory.
    ContentManifest manifest = manifestOfFolder(folder);
    writeBytes(folder / ".manifest.json", dumpJson(manifest.toJson()));
    return manifest;
}

} // namespace pellowmar::demo
