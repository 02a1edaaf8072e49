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
//   (scripts/content-service.sh, another process): a whole sync into an empty
//   store, taking turns in every iteration with curl (`--parallel
//   --parallel-max 4`) and the plain Qt client fetching the same files (the
//   manifest and every object the sync fetched) from the same server. Counters:
//   each one's seconds (median over the iterations) and the sync's pace as a
//   share of curl's and of the plain client's.
//
// Counters: bytes per second, and the growth of the process's peak resident
// memory during one download or sync (the fake service in the same process
// included), which the transfers in flight should bound, not the version's or
// the body's size.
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
#include <functional>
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
    const std::vector<std::string>& paths, const fs::path& folder)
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
    QProcess process;
    process.start(curl, {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--parallel"),
                            QStringLiteral("--parallel-max"), QString::number(ContentLibrary::maxTransfers),
                            QStringLiteral("--config"), QString::fromStdString((folder / "curl.conf").string())});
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
// scripts/content-service.sh in a process of its own while this lives.
struct DemoService {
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

    ContentRemote remote() const { return ContentRemote(origin.toStdString() + "/", test::testContentKey()); }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const std::function<void()>& run)
{
    const auto began = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void FirstDownload(benchmark::State& state)
{
    test::coreApplication();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const DemoService service;
    const ContentRemote remote = service.remote();
    const auto firstDownload = [&remote](const fs::path& container) {
        ContentLibrary library(SharedStore(container), remote);
        return test::runTask(library.sync(std::nullopt, true, {}, {}), std::chrono::minutes(5));
    };

    // What a first download fetches: the manifest, then every file it
    // installed (an empty store has no local copies).
    std::vector<std::string> paths {"v1/manifest.json"};
    std::int64_t bytes = 0;
    {
        test::TempDir container;
        const std::optional<std::string> installed = firstDownload(container.path());
        ContentLibrary library {SharedStore(container.path())};
        const fs::path folder = library.storeFolder() / installed.value();
        const ContentManifest manifest = ContentManifest::fromJson(
            parseJson(readFile(folder / ContentLibrary::installedManifestName, FollowLinks::no)));
        for (const std::string& path : objectPaths(manifest))
            paths.push_back(path);
        for (const auto& file : manifest.files)
            bytes += file.size;
    }

    QNetworkAccessManager manager;
    std::vector<double> app, curled, plain;
    for (auto _ : state) {
        test::TempDir container;
        app.push_back(seconds([&] { firstDownload(container.path()); }));
        test::TempDir curlFolder;
        const std::optional<double> curlSeconds = curlDownload(curl, remote, paths, curlFolder.path());
        if (!curlSeconds) {
            state.SkipWithError("curl failed");
            return;
        }
        curled.push_back(*curlSeconds);
        test::TempDir plainFolder;
        plain.push_back(seconds([&] {
            test::runTask(plainDownload(&manager, remote, paths, plainFolder.path()), std::chrono::minutes(5));
        }));
        state.SetIterationTime(app.back());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = double(paths.size());
    state.counters["app_s"] = median(app);
    state.counters["curl_s"] = median(curled);
    state.counters["plain_s"] = median(plain);
    state.counters["pace_of_curl"] = median(curled) / median(app);
    state.counters["pace_of_plain"] = median(plain) / median(app);
}

} // namespace

BENCHMARK(LongBodySync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CurlParallel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(PlainParallelHttp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FirstDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(VerifiedDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
