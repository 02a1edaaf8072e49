// How soon the widget host answers `list` with nine widgets whose scene
// pictures are costly within their budget (16-bit, 4096 x 4096, 138 KB
// each), as a script or the app meets it: right after the host starts, and
// right after a reload that follows a new content version, asked on the
// reload's connection right behind it. The host program runs offscreen over a
// group container and widget file in a temporary folder. PELLOWMAR_WIDGET_HOST
// and PELLOWMAR_WIDGETS_PLUGIN name another build's host and its plug-in, to
// compare two builds in one sitting.
//
// The time is the wall time from the start, or from the reload request, to
// the answer of `list`; "CPU" is this program's, not the host's. After the
// reloads, hostPeakMiB is the most the host held resident, read once it has
// drawn their pictures.
#include "base/file.h"
#include "store/shared-store.h"
#include "tests/store/store-fixture.h"
#include "tests/support/temp-dir.h"
#include "tests/widgets/costly-scene-pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

using namespace pellowmar;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 2> versions {"c0571c0571", "c0571c0572"};
// A broken run ends here rather than hang.
constexpr auto patience = std::chrono::minutes(5);

struct Session {
    test::TempDir dir;
    std::filesystem::path socket = dir / "runtime" / "pellowmar-widget-host.sock";
    std::optional<SharedStore> store;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString host;
};

Session* session = nullptr;

QString fromEnvironment(const char* name, const char* fallback)
{
    const char* given = std::getenv(name);
    return QString::fromLocal8Bit(given ? given : fallback);
}

void makeLive(std::size_t version)
{
    writeFileAtomically(session->store->contentStoreURL() / "current.json",
        R"({"version":")" + std::string(versions[version]) + "\"}");
}

std::unique_ptr<QProcess> startHost()
{
    auto host = std::make_unique<QProcess>();
    host->setProcessEnvironment(session->environment);
    host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host->start(session->host, {});
    return host;
}

void stopHost(QProcess& host)
{
    host.terminate();
    if (!host.waitForFinished(60'000))
        host.kill();
    host.waitForFinished();
}

// A connection to the host, made as soon as it listens.
std::unique_ptr<QLocalSocket> connectToHost()
{
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(QString::fromStdString(session->socket.string()));
        if (socket->waitForConnected(1000))
            return socket;
        QThread::msleep(5);
    }
    return nullptr;
}

void send(QLocalSocket& socket, const char* request)
{
    socket.write(QByteArray("{\"request\":\"") + request + "\"}\n");
    socket.flush();
}

bool answered(QLocalSocket& socket)
{
    const auto end = Clock::now() + patience;
    while (!socket.canReadLine())
        if (Clock::now() >= end || (!socket.waitForReadyRead(1000) && socket.state() != QLocalSocket::ConnectedState))
            return false;
    return QJsonDocument::fromJson(socket.readLine()).object().value("ok").toBool();
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CPU time the process has used so far, in clock ticks.
long long cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis; utime and stime
    // are the 12th and 13th of them.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// The most the process has held resident, in MiB, once it has been idle for
// a second: the pictures it draws on its workers are done.
double peakResidentOnceIdle(qint64 pid)
{
    const auto end = Clock::now() + patience;
    long long last = cpuTicks(pid);
    for (int idle = 0; idle < 4 && Clock::now() < end;) {
        QThread::msleep(250);
        const long long now = cpuTicks(pid);
        idle = now == last ? idle + 1 : 0;
        last = now;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

void ListAfterStart(benchmark::State& state)
{
    makeLive(0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const std::unique_ptr<QProcess> host = startHost();
        const std::unique_ptr<QLocalSocket> asker = connectToHost();
        if (!asker) {
            state.SkipWithError("the host did not listen");
            return;
        }
        send(*asker, "configurations");
        if (!answered(*asker)) {
            state.SkipWithError("the host did not answer");
            return;
        }
        state.SetIterationTime(secondsSince(start));
        stopHost(*host);
    }
}
BENCHMARK(ListAfterStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void ListAfterReload(benchmark::State& state)
{
    makeLive(0);
    const std::unique_ptr<QProcess> host = startHost();
    {
        const std::unique_ptr<QLocalSocket> first = connectToHost();
        if (!first) {
            state.SkipWithError("the host did not listen");
            return;
        }
        send(*first, "configurations");
        answered(*first);
    }
    std::size_t live = 0;
    for (auto _ : state) {
        live = 1 - live;
        makeLive(live);
        // Reloads are paced to one a second.
        QThread::msleep(1100);
        // One connection, whose lines the host answers in order: `list`
        // waits for whatever the reload holds the host for.
        const std::unique_ptr<QLocalSocket> asker = connectToHost();
        const Clock::time_point start = Clock::now();
        send(*asker, "reloadAllTimelines");
        send(*asker, "configurations");
        if (!answered(*asker) || !answered(*asker)) {
            state.SkipWithError("the host did not answer");
            return;
        }
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["hostPeakMiB"] = peakResidentOnceIdle(host->processId());
    stopHost(*host);
}
BENCHMARK(ListAfterReload)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Session made;
    session = &made;
    std::filesystem::create_directories(made.dir / "runtime");
    ::chmod((made.dir / "runtime").c_str(), 0700);
    made.environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((made.dir / "runtime").string()));
    made.environment.insert("XDG_CONFIG_HOME", QString::fromStdString((made.dir / "config").string()));
    made.environment.insert("XDG_DATA_HOME", QString::fromStdString((made.dir / "data").string()));
    made.environment.insert("QT_QPA_PLATFORM", "offscreen");
    made.environment.insert("PELLOWMAR_WIDGETS_PLUGIN", fromEnvironment("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN));
    made.host = fromEnvironment("PELLOWMAR_WIDGET_HOST", PELLOWMAR_WIDGET_HOST);

    made.store.emplace(made.dir / "data" / "group.dev.pellowmar.shared");
    const PublishedDesktop publication = test::publicationOn({3, 3});
    for (std::string_view version : versions)
        test::writeCostlyPublishedContent(*made.store, publication, version);
    QJsonArray widgets;
    for (int n = 0; n < 9; ++n)
        widgets.append(QJsonObject {{"id", n + 1}, {"kind", QStringLiteral("PellowmarGallerySlot%1").arg(n + 1)},
            {"family", "small"}, {"x", n % 3 * 180}, {"y", n / 3 * 180}});
    writeFileAtomically(made.dir / "config" / "pellowmar-widget-host" / "widgets.json",
        QJsonDocument(QJsonObject {{"widgets", widgets}}).toJson().toStdString());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
