/*
 * Builds the model tests' world: the constructor writes a content folder with three performers,
 * their scene pictures, sprites and brand pictures and loads its catalog, and start() hands the
 * model fake system services, content hooks, a manual clock and click feedback through inputs().
 * ManualClock fires scheduled callbacks only when a test advances it, in due-time order with ties
 * in scheduling order, and each returned timer disarms its entry on destruction through a shared
 * flag. FakeContentHooks records every install and holds it until the test releases it, can throw
 * injected failures, and blocks storage work while holdWork is set.
 */
#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "content/version-index.h"
#include "content/content-catalog-loading.h"
#include "base/async-wakeup.h"
#include "tests/content/content-fixtures.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <thread>
#include <stdexcept>

namespace pellowmar::test {

namespace {

// Holds only the flag shared with its clock entry; destroying the timer clears the flag, so the
// clock skips and later drops that entry.
class ManualTimer final : public StageTimer {
public:
    explicit ManualTimer(std::shared_ptr<bool> alive)
        : alive_(std::move(alive))
    {
    }
    ~ManualTimer() override { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
};

// Writes five 4 by 2 PNG pictures whose red shade steps by 40 from 0 to 160, so each file differs;
// a failed save throws at once.
void writeBrand(const TempDir& resources)
{
    const char* files[] = {"wordmark.png", "wordmark-ja.png", "tagline-zh.png", "tagline-ja.png", "symbol.png"};
    int shade = 0;
    for (const char* file : files) {
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(QColor(shade, 0, 0));
        shade += 40;
        const auto path = resources / "Brand" / file;
        std::filesystem::create_directories(path.parent_path());
        if (!image.save(QString::fromStdString(path.string()), "PNG"))
            throw std::runtime_error("cannot write a brand picture");
    }
}

Json withLayouts(Json listing, std::vector<std::string> layouts)
{
    listing["layouts"] = layouts;
    return listing;
}

} // namespace

// The entry is due at the current time plus seconds, and the increasing order number breaks ties
// between entries due at the same time.
std::unique_ptr<StageTimer> ManualClock::scheduleOnce(double seconds, std::function<void()> fire)
{
    auto alive = std::make_shared<bool>(true);
    pending_.push_back({time + seconds, next_++, std::move(fire), alive});
    return std::make_unique<ManualTimer>(alive);
}

// Fires due entries one at a time, so callbacks that schedule new timers inside the window also
// fire in this call. For example, at time 0 with entries at 2 and 7, advance(5) fires the first at
// time 2, stops at 7 and ends at time 5.
void ManualClock::advance(double seconds)
{
    const double end = time + seconds;
    for (;;) {
        std::erase_if(pending_, [](const Pending& p) { return !*p.alive; });
        auto due = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            return a.at != b.at ? a.at < b.at : a.order < b.order;
        });
        if (due == pending_.end() || due->at > end)
            break;
        Pending fired = std::move(*due);
        // The entry leaves the list before its callback runs, because a callback that schedules a
        // timer pushes into pending_ and would invalidate the iterator.
        pending_.erase(due);
        // Callbacks see their own due time, and the clock never moves backwards for an entry
        // scheduled with a negative delay.
        time = std::max(time, fired.at);
        if (*fired.alive)
            fired.fire();
    }
    time = end;
}

// Dead entries are purged only during advance, so counting must skip those whose timers were
// already destroyed.
std::size_t ManualClock::armedCount() const
{
    return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(), [](const Pending& p) { return *p.alive; }));
}

// alpha owns scenes 1 to 6, beta 11 to 14 and story 21 to 24, each named by the performer's first
// letter and its id, as a6 for alpha's scene 6.
ModelFixture::ModelFixture()
{
    for (std::int64_t id = 1; id <= 6; ++id)
        content.scenes.push_back(makeScene(id, "alpha", "a" + std::to_string(id)));
    for (std::int64_t id = 11; id <= 14; ++id)
        content.scenes.push_back(makeScene(id, "beta", "b" + std::to_string(id)));
    for (std::int64_t id = 21; id <= 24; ++id)
        content.scenes.push_back(makeScene(id, "story", "s" + std::to_string(id)));

    // beta has an opening grid, which lets it pass any grid; story is a story shuffle whose only
    // swappable pair is cells 0 and 1; alpha alone lists 1x2.
    Json beta = withLayouts(documentListing("beta", 1, {11, 12, 13, 14}), {"2x2", "3x3"});
    beta["openingGrid"] = "2x2";
    Json story = withLayouts(documentListing("story", 2, {21, 22, 23, 24}), {"2x2"});
    story["category"] = "storyShuffle";
    story["story"] = {{"id", "tale"}, {"grid", "2x2"}, {"scenes", {21, 22, 23, 24}}, {"pairs", {{0, 1}}}};
    content.listings = std::vector<Json> {
        withLayouts(documentListing("alpha", 0, {1, 2, 3, 4, 5, 6}), {"1x2", "2x2", "2x3", "3x3", "3x2"}), beta,
        story};
    content.writeIndex();
    content.writePictures({1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 21, 22, 23, 24});
    for (const char* id : {"alpha", "beta", "story"})
        content.writeSprite(std::string(id) + "-sprite", id);
    writeBrand(resources);
    // The launch installs the version's directory before the model starts, so
    // that stored arrangements of its performers read back.
    loadContentCatalog(content.catalogFile(), true);
}

ModelFixture::~ModelFixture()
{
    // A test that stopped early leaves no worker waiting.
    *contentHooks->holdWork = false;
}

// Records the install with its progress callback, a release that wakes this coroutine, and the
// token, then suspends until released. An injected failure is taken out with exchange, so only one
// install throws it; otherwise the version index is read from the folder set by useLibrary.
QCoro::Task<std::shared_ptr<const VersionIndex>> FakeContentHooks::installPerformer(Performer performer,
    std::function<void(double)> progress, CancellationToken token)
{
    Wakeup wakeup;
    installs.push_back({performer.id, std::move(progress), [notify = wakeup.notifier()] { notify(); }, token});
    co_await wakeup;
    if (auto failure = std::exchange(installFailure, nullptr))
        std::rethrow_exception(failure);
    co_return std::make_shared<const VersionIndex>(VersionIndex::read(folder));
}

QCoro::Task<> FakeContentHooks::pruneUnusedPerformers()
{
    ++prunes;
    co_return;
}

namespace {
// Polls every millisecond on the worker thread until the test lets go, or until the fixture's
// destructor clears the flag.
void waitWhileHeld(const std::atomic<bool>& hold)
{
    while (hold)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// Unlike installFailure, scanFailure is not cleared, so every scan throws until the test resets
// it.
std::vector<LocalContentEntry> FakeContentHooks::storageEntries(const SharedStore&, const CancellationToken&) const
{
    waitWhileHeld(*holdWork);
    if (scanFailure)
        std::rethrow_exception(scanFailure);
    return entries;
}

// The performer is recorded only when removal does not throw.
void FakeContentHooks::removePerformerFiles(const SharedStore&, const std::string& performer) const
{
    waitWhileHeld(*holdWork);
    if (removalFailure)
        std::rethrow_exception(removalFailure);
    removed.push_back(performer);
}

// Runs the Qt event loop for at least the given time, at most 20 ms per pass, so queued
// continuations get a chance to run.
void spinFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Scenes take the performer's first letter and their id as a name; the index and catalog are
// rewritten and reloaded, so this must run before start() for the model to see the performer.
void ModelFixture::addPerformer(Json listing)
{
    const std::string id = listing.at("id").get<std::string>();
    std::vector<std::int64_t> ids;
    for (const auto& scene : listing.at("sceneIDs")) {
        ids.push_back(scene.get<std::int64_t>());
        content.scenes.push_back(makeScene(ids.back(), id, id.substr(0, 1) + std::to_string(ids.back())));
    }
    content.listings->push_back(std::move(listing));
    content.writeIndex();
    content.writePictures(ids);
    content.writeSprite(id + "-sprite", id);
    loadContentCatalog(content.catalogFile(), true);
}

// The manifest lists every regular file under the content folder by relative path with forward
// slashes; the library is built on the fixture's store, and the hooks read installed indexes from
// the same folder.
void ModelFixture::useLibrary()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content.path())) {
        if (entry.is_regular_file())
            paths.push_back(std::filesystem::relative(entry.path(), content.path()).generic_string());
    }
    content.writeManifest(paths);
    library = std::make_unique<ContentLibrary>(store);
    contentHooks->folder = content.path();
}

// Lambdas that capture this read captureAllowed, loginEnabled and systemTray at call time, so
// tests can change them after start. setLoginItem logs each request before a possible throw, and a
// failure leaves loginEnabled unchanged.
SystemServices ModelFixture::services()
{
    SystemServices services;
    services.screenCapture = [this] { return captureAllowed; };
    services.requestScreenCapture = [log = log] { ++log->captureRequests; };
    services.reloadWidgets = [log = log](CancellationToken) -> QCoro::Task<> {
        ++log->reloads;
        co_return;
    };
    services.loginItemEnabled = [this] { return loginEnabled; };
    services.setLoginItem = [this](bool on) {
        log->loginRequests.push_back(on);
        if (loginFailure)
            throw std::runtime_error(*loginFailure);
        loginEnabled = on;
    };
    services.reduceMotion = [reduce = reduceMotion] { return reduce->load(); };
    services.systemTrayAvailable = [this] { return systemTray; };
    services.uptime = [clock = clock] { return clock->now(); };
    services.terminate = [log = log] { ++log->terminations; };
    return services;
}

// The library pointer is null unless useLibrary ran first.
ModelStart ModelFixture::inputs()
{
    ModelStart start;
    start.contentFolder = content.path();
    start.resourcesFolder = resources.path();
    start.storeRoot = container.path();
    start.defaults = defaults;
    start.services = services();
    start.content = contentHooks;
    start.library = library.get();
    start.feedback = clicks;
    start.clock = clock;
    return start;
}

std::unique_ptr<PellowmarModel> ModelFixture::start() { return PellowmarModel::start(inputs()); }

void ModelFixture::writeState(std::string_view name, std::string_view bytes) const
{
    container.write(std::filesystem::path(SharedStore::stateFolderPath) / name, bytes);
}

std::optional<std::string> ModelFixture::readState(std::string_view name) const
{
    return readFileIfExists(store.stateFile(name));
}

// alpha has only six scenes, so the nine cells repeat scenes 1 to 3.
DesktopComposition ModelFixture::alphaOn3x3() { return {"alpha", {3, 3}, {1, 2, 3, 4, 5, 6, 1, 2, 3}}; }

} // namespace pellowmar::test
