// Downloading a content version of 200 files (about 200 MB) from the fake
// content service on loopback.
//
// - VerifiedDownload: the object fetch group as a sync runs it: at most four
//   transfers, every body checked for size and SHA-256 on a worker thread and
//   written into a staging folder.
// - PlainParallelHttp/0: the same files by plain parallel HTTP (four requests
//   in flight, signed so the service answers), bodies dropped unverified: the
//   ceiling of the network stack and the service.
// - PlainParallelHttp/1: the same, each body written to its file unverified,
//   as a plain parallel downloader does: the ceiling when the disk takes part.
// - CurlParallel: the same files fetched by curl in a process of its own
//   (`curl --parallel --parallel-max 4`, each body written to its file), when
//   curl is installed.
// - LongBodySync: a whole sync against a service that sends 2 GiB for the
//   version's catalog, which the manifest declares at a few bytes; /0 without a
//   length (the body ends when the connection closes), /1 with the 2 GiB
//   announced. The sync must fail as damaged without holding the body.
// - FirstDownload: the app's first download of the demo content
//   (tools/demo-content) from the server the run command uses
//   (scripts/content-service.sh, another process), into an empty store: /0 the
//   sync in this process, /1 the app itself at its first launch (under
//   scripts/x-session.sh), taking turns in every iteration with curl
//   (`--parallel --parallel-max 4`), curl with `--parallel-immediate` as
//   well, and the plain Qt client fetching the same files (the manifest and
//   every object the first download fetched) from the same server. Each is
//   timed by the service's own request log, from the first request's start
//   to the last one's end, so that neither a process start nor the work
//   after the last file counts. Counters: each one's seconds (median), the
//   share of our window with no request in flight, and our pace as a share of
//   each other client's.
//
//   Against this service (HTTP/1.0, one connection per request) plain
//   `--parallel` fetches one file at a time: curl waits to learn whether its
//   first connection can carry several transfers before it opens more, and
//   never learns it. The service, one Python process, answers a lone request
//   faster than four at once, so that one-at-a-time pace is the stricter
//   yardstick; `--parallel-immediate` is curl with four transfers really in
//   flight, as ours and the plain client have.
//
// Counters: bytes per second, and the growth of the process's peak resident
// memory during one download or sync (the fake service in the same process
// included), which the transfers in flight should bound, not the version's or
// the body's size.
//
// "Time" is the wall time of one download (or the span the service logged);
// "CPU" is the CPU time of this whole process for it: the transfers run on the
// network thread and the checks and writes on worker threads, and the fake
// service, where it runs in this process, counts too. Programs of their own
// (curl, the app, the run command's service) count in neither.
#include "base/async-wakeup.h"
#include "base/date.h"
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/temp-dir.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

namespace {

using namespace pellowmar;
namespace fs = std::filesystem;

constexpr int fileCount = 200;
constexpr std::size_t fileBytes = 1000 * 1000;

struct Version {
    test::TempDir published;
    ContentManifest manifest;
    std::int64_t bytes = 0;

    Version()
    {
        std::mt19937_64 random(42);
        std::map<std::string, std::string> files;
        for (int i = 0; i < fileCount; ++i) {
            std::string data(fileBytes + std::size_t(i) * 997, '\0');
            for (std::size_t k = 0; k + 8 <= data.size(); k += 8) {
                const std::uint64_t word = random();
                std::memcpy(data.data() + k, &word, 8);
            }
            files.emplace("Design/scene-" + std::to_string(i) + ".png", std::move(data));
        }
        manifest = test::publishContentVersion(published.path(), files, "0123abcd");
        for (const auto& file : manifest.files)
            bytes += file.size;
    }
};

Version& version()
{
    static Version shared;
    return shared;
}

long kilobytesFromStatus(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// Starts a new peak: the kernel resets the high-water mark to the current size.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void VerifiedDownload(benchmark::State& state)
{
    test::coreApplication();
    Version& v = version();
    test::FakeContentService service(v.published.path());
    test::TempDir container;
    ContentLibrary library(SharedStore(container.path()), ContentRemote(service.endpoint(), test::testContentKey()));
    long peakGrowth = 0;
    int run = 0;
    for (auto _ : state) {
        const fs::path staging = container / ("staging-" + std::to_string(run++));
        resetPeakMemory();
        const long before = kilobytesFromStatus("VmRSS:");
        test::runTask(library.fetchObjects(v.manifest.files, v.manifest.version, staging, {}, 0, double(v.bytes), {}),
            std::chrono::minutes(5));
        peakGrowth = std::max(peakGrowth, kilobytesFromStatus("VmHWM:") - before);
        state.PauseTiming();
        fs::remove_all(staging);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * v.bytes);
    state.counters["peak_rss_growth_MB"] = double(peakGrowth) / 1024;
    state.counters["version_MB"] = double(v.bytes) / 1e6;
}

std::vector<std::string> objectPaths(const ContentManifest& manifest)
{
    std::vector<std::string> paths;
    for (const auto& file : manifest.files)
        paths.push_back("v1/objects/" + file.sha256);
    return paths;
}

// Four GETs in flight over Qt's network stack, each answer dropped unread.
QCoro::Task<> plainDownload(QNetworkAccessManager* manager, ContentRemote remote, std::vector<std::string> paths,
    std::optional<fs::path> folder)
{
    std::size_t next = 0;
    int running = 0;
    Wakeup* current = nullptr;
    const auto start = [&]() {
        QNetworkReply* reply
            = manager->get(remote.signedRequest(paths[next++], 0, Date::now().unixSeconds()));
        ++running;
        const std::string name = std::to_string(next);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &running, &current, folder, name] {
            if (reply->error() != QNetworkReply::NoError)
                qFatal("plain download failed: %s", qPrintable(reply->errorString()));
            if (folder) {
                const QByteArray body = reply->readAll();
                writeFile(*folder / name, std::string_view(body.constData(), std::size_t(body.size())));
            }
            reply->deleteLater();
            --running;
            if (current)
                current->notifier()();
        });
    };
    while (next < paths.size() && running < ContentLibrary::maxTransfers)
        start();
    while (running > 0) {
        Wakeup ended;
        current = &ended;
        co_await ended;
        current = nullptr;
        while (next < paths.size() && running < ContentLibrary::maxTransfers)
            start();
    }
}

void PlainParallelHttp(benchmark::State& state)
{
    test::coreApplication();
    Version& v = version();
    test::FakeContentService service(v.published.path());
    const ContentRemote remote(service.endpoint(), test::testContentKey());
    QNetworkAccessManager manager;
    const std::vector<std::string> paths = objectPaths(v.manifest);
    test::TempDir target;
    const bool writing = state.range(0) != 0;
    for (auto _ : state) {
        test::runTask(plainDownload(&manager, remote, paths, writing ? std::optional(target.path()) : std::nullopt),
            std::chrono::minutes(5));
    }
    state.SetBytesProcessed(state.iterations() * v.bytes);
}

// curl's own parallel download of `paths`, each request signed as the
// service wants it (signed afresh for every run: a signature is good for two
// minutes) and its body written to a file in `folder`. Answers the seconds
// curl ran, or no value when it failed.
std::optional<double> curlDownload(const QString& curl, const ContentRemote& remote,
    const std::vector<std::string>& paths, const fs::path& folder, bool immediate = false)
{
    std::string config;
    int index = 0;
    for (const std::string& path : paths) {
        if (index > 0)
            config += "next\n";
        const QNetworkRequest request = remote.signedRequest(path, 0, Date::now().unixSeconds());
        config += "url = \"" + request.url().toString().toStdString() + "\"\n";
        for (const QByteArray& name : request.rawHeaderList())
            config += "header = \"" + name.toStdString() + ": " + request.rawHeader(name).toStdString() + "\"\n";
        config += "output = \"" + (folder / ("f" + std::to_string(index++))).string() + "\"\n";
    }
    writeFile(folder / "curl.conf", config);
    const auto began = std::chrono::steady_clock::now();
    QStringList arguments {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--parallel"),
        QStringLiteral("--parallel-max"), QString::number(ContentLibrary::maxTransfers), QStringLiteral("--config"),
        QString::fromStdString((folder / "curl.conf").string())};
    if (immediate)
        arguments.append(QStringLiteral("--parallel-immediate"));
    QProcess process;
    process.start(curl, arguments);
    if (!process.waitForFinished(5 * 60 * 1000) || process.exitCode() != 0)
        return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void CurlParallel(benchmark::State& state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    Version& v = version();
    test::FakeContentService service(v.published.path());
    const ContentRemote remote(service.endpoint(), test::testContentKey());
    const std::vector<std::string> paths = objectPaths(v.manifest);
    test::TempDir target;
    for (auto _ : state) {
        const std::optional<double> seconds = curlDownload(curl, remote, paths, target.path());
        if (!seconds) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(*seconds);
    }
    state.SetBytesProcessed(state.iterations() * v.bytes);
}

// A sync whose catalog arrives as 2 GiB: what it costs the process's memory
// before the sync gives up.
void LongBodySync(benchmark::State& state)
{
    test::coreApplication();
    constexpr std::int64_t bodyBytes = std::int64_t(2) << 30;
    test::TempDir published;
    test::publishContentVersion(published.path(), std::map<std::string, std::string> {{"catalog.json", "{}"}}, "0123abcd");
    test::FakeContentService service(published.path());
    test::TempDir container;
    ContentLibrary library(SharedStore(container.path()), ContentRemote(service.endpoint(), test::testContentKey()));
    long peakGrowth = 0;
    for (auto _ : state) {
        service.inject(test::FakeContentService::Fault::longer(bodyBytes, state.range(0) != 0, "v1/objects/"));
        resetPeakMemory();
        const long before = kilobytesFromStatus("VmRSS:");
        try {
            test::runTask(library.sync(std::nullopt, false, {}, {}), std::chrono::minutes(5));
            state.SkipWithError("the sync took the long catalog");
            return;
        } catch (const ContentError& error) {
            if (error.kind() != ContentError::Kind::damaged) {
                state.SkipWithError(error.what());
                return;
            }
        }
        peakGrowth = std::max(peakGrowth, kilobytesFromStatus("VmHWM:") - before);
    }
    state.counters["peak_rss_growth_MB"] = double(peakGrowth) / 1024;
    state.counters["peak_rss_MB"] = double(kilobytesFromStatus("VmHWM:")) / 1024;
}

// The demo content's publication, made by scripts/demo-content.sh in the build
// folder (kept while the generator is unchanged), and served by
// scripts/content-service.sh in a process of its own while this lives, with
// its request log.
struct DemoService {
    test::TempDir folder;
    QProcess server;
    QString origin;

    DemoService()
    {
        QProcess make;
        make.start(QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/demo-content.sh"),
            {QStringLiteral(PELLOWMAR_DEMO_CONTENT), QStringLiteral(PELLOWMAR_BINARY_DIR "/demo-content")});
        if (!make.waitForFinished(10 * 60 * 1000) || make.exitCode() != 0)
            throw std::runtime_error("the demo content was not made");
        const QString site = QString::fromUtf8(make.readAllStandardOutput()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELLOWMAR_CONTENT_SERVICE_LOG"), QString::fromStdString(log().string()));
        server.setProcessEnvironment(environment);
        server.start(QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh"), {site});
        if (!server.waitForReadyRead(30000))
            throw std::runtime_error("the demo content service did not start");
        origin = QString::fromUtf8(server.readLine()).trimmed();
    }

    ~DemoService()
    {
        server.terminate();
        server.waitForFinished(5000);
    }

    fs::path log() const { return folder / "requests.log"; }
    ContentRemote remote() const { return ContentRemote(origin.toStdString() + "/", test::testContentKey()); }
};

// What the service's log shows of one client's download: the content
// requests in the order they began, the seconds from the first one's start
// to the last one's end, and the share of that time in which none was being
// answered.
struct ServiceWindow {
    std::vector<std::string> paths;
    double seconds = 0;
    double idleShare = 0;
};

// Reads the log and empties it for the next client.
ServiceWindow takeWindow(const fs::path& log)
{
    std::vector<std::pair<double, int>> events; // time, +1 for a start, -1 for an end
    ServiceWindow window;
    std::ifstream in(log);
    double time = 0;
    std::string event, path;
    while (in >> time >> event >> path) {
        if (!path.starts_with("/v1/"))
            continue;
        events.emplace_back(time, event == "start" ? 1 : -1);
        if (event == "start")
            window.paths.push_back(path.substr(1));
    }
    std::ofstream(log, std::ios::trunc);
    if (events.empty())
        return window;
    std::sort(events.begin(), events.end());
    window.seconds = events.back().first - events.front().first;
    int inFlight = 0;
    double idle = 0;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        inFlight += events[i].second;
        if (inFlight == 0)
            idle += events[i + 1].first - events[i].first;
    }
    window.idleShare = window.seconds > 0 ? idle / window.seconds : 0;
    return window;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The app's first download, as the sync in this process (0) or as the app
// itself at its first launch (1), into a fresh store each time.
class FirstDownloader {
public:
    FirstDownloader(bool app, const DemoService& service)
        : app_(app)
        , service_(service)
    {
    }

    void run() const
    {
        test::TempDir home;
        if (!app_) {
            ContentLibrary library(SharedStore(home.path()), service_.remote());
            test::runTask(library.sync(std::nullopt, true, {}, {}), std::chrono::minutes(5));
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.path().string()));
        for (const auto& [name, folder] : {std::pair {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                 {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}}) {
            fs::create_directories(home / folder);
            environment.insert(QString::fromLatin1(name), QString::fromStdString((home / folder).string()));
        }
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), service_.origin + "/");
        environment.insert(QStringLiteral("PELLOWMAR_SITE_ORIGIN"), service_.origin);
        const fs::path current = ContentLibrary(SharedStore(home / "data" / std::string(SharedStore::appGroupIdentifier())))
                                     .storeFolder()
            / ContentLibrary::currentPointerName;
        QProcess launch;
        launch.setProcessEnvironment(environment);
        // Its notes (no account service here, the X connection cut at the
        // kill) are not this benchmark's.
        launch.setStandardOutputFile(QProcess::nullDevice());
        launch.setStandardErrorFile(QProcess::nullDevice());
        launch.start(QStringLiteral(PELLOWMAR_APP), {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!fs::exists(current) && std::chrono::steady_clock::now() < deadline
            && !launch.waitForFinished(20)) {
        }
        launch.kill();
        launch.waitForFinished(10000);
        if (!fs::exists(current))
            throw std::runtime_error("the app's first launch did not install the content (exit status "
                + std::to_string(launch.exitCode()) + ")");
    }

private:
    bool app_;
    const DemoService& service_;
};

void FirstDownload(benchmark::State& state)
{
    test::coreApplication();
    const bool app = state.range(0) != 0;
    if (app && qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("the app needs an X session: run under scripts/x-session.sh");
        return;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const DemoService service;
    const ContentRemote remote = service.remote();
    const FirstDownloader downloader(app, service);

    // What a first download fetches, as the service saw it: the manifest, then
    // every file it installed (an empty store has no local copies).
    takeWindow(service.log());
    downloader.run();
    const std::vector<std::string> paths = takeWindow(service.log()).paths;

    QNetworkAccessManager manager;
    std::vector<double> ours, curled, curledAtOnce, plain, idle;
    for (auto _ : state) {
        downloader.run();
        const ServiceWindow window = takeWindow(service.log());
        ours.push_back(window.seconds);
        idle.push_back(window.idleShare);
        test::TempDir curlFolder;
        if (!curlDownload(curl, remote, paths, curlFolder.path())) {
            state.SkipWithError("curl failed");
            return;
        }
        curled.push_back(takeWindow(service.log()).seconds);
        test::TempDir curlAtOnceFolder;
        if (!curlDownload(curl, remote, paths, curlAtOnceFolder.path(), true)) {
            state.SkipWithError("curl failed");
            return;
        }
        curledAtOnce.push_back(takeWindow(service.log()).seconds);
        test::TempDir plainFolder;
        test::runTask(plainDownload(&manager, remote, paths, plainFolder.path()), std::chrono::minutes(5));
        plain.push_back(takeWindow(service.log()).seconds);
        state.SetIterationTime(window.seconds);
    }
    state.counters["files"] = double(paths.size());
    state.counters["ours_s"] = median(ours);
    state.counters["ours_idle_share"] = median(idle);
    state.counters["curl_s"] = median(curled);
    state.counters["curl_immediate_s"] = median(curledAtOnce);
    state.counters["plain_s"] = median(plain);
    state.counters["pace_of_curl"] = median(curled) / median(ours);
    state.counters["pace_of_curl_immediate"] = median(curledAtOnce) / median(ours);
    state.counters["pace_of_plain"] = median(plain) / median(ours);
}

} // namespace

BENCHMARK(LongBodySync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
BENCHMARK(CurlParallel)->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(PlainParallelHttp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK(FirstDownload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MeasureProcessCPUTime()->Iterations(9);
BENCHMARK(VerifiedDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);
BENCHMARK_MAIN();
