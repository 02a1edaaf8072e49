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
//
// Counters: bytes per second, and the growth of the process's peak resident
// memory during one download or sync (the fake service in the same process
// included), which the transfers in flight should bound, not the version's or
// the body's size.
#include "base/async-wakeup.h"
#include "base/date.h"
#include "base/file.h"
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

#include <cstring>
#include <fstream>
#include <map>
#include <random>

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
    std::vector<std::string> paths;
    for (const auto& file : v.manifest.files)
        paths.push_back("v1/objects/" + file.sha256);
    test::TempDir target;
    const bool writing = state.range(0) != 0;
    for (auto _ : state) {
        test::runTask(plainDownload(&manager, remote, paths, writing ? std::optional(target.path()) : std::nullopt),
            std::chrono::minutes(5));
    }
    state.SetBytesProcessed(state.iterations() * v.bytes);
}

// curl's own parallel download of the same files, each request signed as the
// service wants it and its body written to a file.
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
    test::TempDir target;
    for (auto _ : state) {
        state.PauseTiming();
        // Signed afresh for every run: a signature is good for two minutes.
        std::string config;
        int index = 0;
        for (const auto& file : v.manifest.files) {
            if (index > 0)
                config += "next\n";
            const std::string path = "v1/objects/" + file.sha256;
            const QNetworkRequest request = remote.signedRequest(path, 0, Date::now().unixSeconds());
            config += "url = \"" + request.url().toString().toStdString() + "\"\n";
            for (const QByteArray& name : request.rawHeaderList())
                config += "header = \"" + name.toStdString() + ": " + request.rawHeader(name).toStdString() + "\"\n";
            config += "output = \"" + (target / ("f" + std::to_string(index++))).string() + "\"\n";
        }
        writeFile(target / "curl.conf", config);
        state.ResumeTiming();
        QProcess process;
        process.start(curl, {QStringLiteral("--silent"), QStringLiteral("--fail"), QStringLiteral("--parallel"),
                                QStringLiteral("--parallel-max"), QString::number(ContentLibrary::maxTransfers),
                                QStringLiteral("--config"), QString::fromStdString((target / "curl.conf").string())});
        if (!process.waitForFinished(5 * 60 * 1000) || process.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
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

} // namespace

BENCHMARK(LongBodySync)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PlainParallelHttp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(VerifiedDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
