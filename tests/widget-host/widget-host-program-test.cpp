// The host program as a person first meets it, drawing offscreen: help without a
// display, a session without XDG_RUNTIME_DIR, a broken widget file, a file of
// more widgets than it keeps, a second host, the messages of its command line,
// its gallery command with and without a host, and a script that floods its
// control socket.
#include "base/file.h"
#include "store/shared-store.h"
#include "tests/store/store-fixture.h"
#include "tests/support/child-processes.h"
#include "tests/support/eventually.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/hang-bound.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/raw-connection.h"
#include "tests/widget-host/widget-file-text.h"
#include "tests/widgets/published-content.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <sys/socket.h>
#include <sys/stat.h>

namespace pellowmar {
namespace {

using Outcome = test::ChildProcesses::Outcome;

using test::RawConnection;
using test::socketAddress;

// A socket file where the host's belongs: with a listener that takes each
// request line and closes without an answer, as a host that answers too late
// looks to a command that waited; or, with none, as a host that died left it.
class SocketInTheHostsPlace {
public:
    SocketInTheHostsPlace(const std::string& path, bool listening)
    {
        const sockaddr_un address = socketAddress(path);
        if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || (listening && ::listen(descriptor_, 8) != 0))
            ADD_FAILURE() << "cannot make a socket at " << path;
        if (listening)
            silent_ = std::thread([this] {
                for (int peer; (peer = ::accept(descriptor_, nullptr, nullptr)) >= 0; ::close(peer)) {
                    char byte = 0;
                    while (::read(peer, &byte, 1) == 1 && byte != '\n') {
                    }
                    ++taken;
                }
            });
        else
            ::close(std::exchange(descriptor_, -1));
    }
    ~SocketInTheHostsPlace()
    {
        // Ends the listener's wait for the next connection.
        ::shutdown(descriptor_, SHUT_RDWR);
        if (silent_.joinable())
            silent_.join();
        ::close(descriptor_);
    }
    SocketInTheHostsPlace(const SocketInTheHostsPlace&) = delete;
    SocketInTheHostsPlace& operator=(const SocketInTheHostsPlace&) = delete;

    std::atomic<int> taken = 0;

private:
    int descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::thread silent_;
};

class HostProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "runtime");
        std::filesystem::create_directories(dir / "tmp");
        ::chmod((dir / "runtime").c_str(), 0700);
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("data"));
        // Where Qt makes the private runtime folder when XDG_RUNTIME_DIR is unset.
        environment.insert("TMPDIR", path("tmp"));
        environment.insert("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    QString path(const char* relative) const { return QString::fromStdString((dir / relative).string()); }
    std::filesystem::path widgetFile() const { return dir / "config" / "pellowmar-widget-host" / "widgets.json"; }

    QProcess& start(const QStringList& arguments) { return programs.start(arguments); }
    Outcome run(const QStringList& arguments) { return programs.run(arguments); }
    // Starts the host and waits until its command line reaches it.
    QProcess& startHost(std::chrono::milliseconds deadline = std::chrono::seconds(60))
    {
        QProcess& host = start({});
        EXPECT_TRUE(test::eventually(
            [&] { return run({"list"}).status == 0 || host.state() == QProcess::NotRunning; }, deadline));
        EXPECT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();
        return host;
    }
    // What the running host has said on stderr so far.
    QString saidBy(QProcess& host)
    {
        host.waitForReadyRead(100);
        said += QString::fromLocal8Bit(host.readAllStandardError());
        return said;
    }

    test::TempDir dir;
    test::ChildProcesses programs {QStringLiteral(PELLOWMAR_WIDGET_HOST)};
    QProcessEnvironment& environment = programs.environment;
    QString said;
};

TEST_F(HostProgram, HelpPrintsTheUsageWithoutADisplay)
{
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    for (const char* help : {"help", "--help", "-h"}) {
        SCOPED_TRACE(help);
        const Outcome outcome = run({help});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(outcome.out.startsWith("usage: pellowmar-widget-host")) << outcome.out.toStdString();
        EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
    }
    const Outcome wrong = run({"--hlep"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.contains("usage:")) << wrong.err.toStdString();
}

TEST_F(HostProgram, RunsWithoutXdgRuntimeDirAndItsCommandLineFindsIt)
{
    environment.remove("XDG_RUNTIME_DIR");
    const Outcome alone = run({"list"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_TRUE(alone.err.contains("no widget host answers at " + path("tmp"))) << alone.err.toStdString();
    EXPECT_TRUE(alone.err.contains("Start one first")) << alone.err.toStdString();

    startHost();
    EXPECT_EQ(run({"add", "PellowmarGallerySlot1"}).status, 0);
    EXPECT_TRUE(run({"list"}).out.contains("PellowmarGallerySlot1"));
}

TEST_F(HostProgram, MalformedWidgetFileSaysHowToRecoverAndIsLeftAsItIs)
{
    const std::string bytes = R"({"widgets":[{"id":1,"kind":"PellowmarGallerySlot1","family":"huge","x":0,"y":0}]})";
    writeFileAtomically(widgetFile(), bytes);
    const Outcome outcome = run({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.contains(QString::fromStdString(widgetFile().string()))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains("fix or move this file away to start with no widgets")) << outcome.err.toStdString();
    EXPECT_EQ(readFile(widgetFile()), bytes);
}

// A FIFO or a folder where the widget file belongs is a file the host cannot
// read: it says so as of a broken file, without waiting on it, and leaves it
// where it is. One where its lock belongs is no lock.
TEST_F(HostProgram, AWidgetFileOrLockThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    {
        const test::FifoTrap fifo(widgetFile());
        const Outcome outcome = run({});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.contains("fix or move this file away to start with no widgets"))
            << outcome.err.toStdString();
        EXPECT_FALSE(fifo.heldAReader());
        EXPECT_TRUE(std::filesystem::is_fifo(widgetFile()));
        std::filesystem::remove(widgetFile());
    }
    std::filesystem::create_directories(widgetFile());
    const Outcome folder = run({});
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(folder.err.contains("fix or move this file away to start with no widgets")) << folder.err.toStdString();
    std::filesystem::remove(widgetFile());

    const test::FifoTrap lock(dir / "runtime" / "pellowmar-widget-host.sock.lock");
    const Outcome locked = run({});
    EXPECT_EQ(locked.status, 1);
    EXPECT_TRUE(locked.err.contains("is not a lock file")) << locked.err.toStdString();
    EXPECT_FALSE(lock.heldAReader());
}

TEST_F(HostProgram, AFileOfMoreWidgetsThanTheHostKeepsShowsTheFirstAndIsLeftAsItIs)
{
    QJsonArray widgets;
    for (int id = 1; id <= 300; ++id)
        widgets.append(QJsonObject {{"id", id}, {"kind", "PellowmarGallerySlot1"}, {"family", "small"}, {"x", 0}, {"y", 0}});
    const std::string bytes = QJsonDocument(QJsonObject {{"widgets", widgets}}).toJson().toStdString();
    writeFileAtomically(widgetFile(), bytes);
    QProcess& host = startHost();
    EXPECT_TRUE(test::eventually([&] { return saidBy(host).contains('\n'); })) << said.toStdString();
    EXPECT_TRUE(said.contains("holds 300 widgets; the host shows the first 64 and leaves the other 236 in the file"))
        << said.toStdString();
    const QStringList listed = run({"list"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 64);
    EXPECT_TRUE(listed.front().startsWith("1\t"));
    EXPECT_TRUE(listed.back().startsWith("64\t"));
    EXPECT_EQ(readFile(widgetFile()), bytes);

    // A change made then keeps every entry it did not touch, those it does not
    // show as they were.
    ASSERT_EQ(run({"remove", "1"}).status, 0);
    const QJsonArray saved = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(widgetFile())))
                                 .object()
                                 .value("widgets")
                                 .toArray();
    ASSERT_EQ(saved.size(), 299);
    EXPECT_EQ(saved.first().toObject().value("id").toInt(), 2);
    for (int n = 64; n < 300; ++n)
        ASSERT_EQ(saved.at(n - 1), widgets.at(n)) << n;
}

TEST_F(HostProgram, ACompactFileAtTheSizeLimitShowsItsWidgetsAgainAfterManyMoves)
{
    using namespace std::chrono_literals;
    // A kilobyte below the limit: room for the moves to write longer numbers.
    writeFileAtomically(widgetFile(), test::compactWidgetFileOfSize(WidgetCollection::maxFileBytes - 1024));
    // The host reads the whole file as it starts and writes it whole at each
    // move, which takes seconds on a loaded machine: the first start and the
    // first move, timed, set how long the others may take before the host is
    // taken for hung, so that the load fails none of them and a host that
    // hangs over the file still fails.
    QProcess* host = nullptr;
    const std::chrono::steady_clock::duration start = test::timeOf([&] { host = &startHost(); });
    const std::string socket = (dir / "runtime" / "pellowmar-widget-host.sock").string();
    const auto move = [](int n) {
        return QStringLiteral(R"({"request":"move","id":%1,"position":{"x":%2,"y":%2}})")
                   .arg(n + 1)
                   .arg(n * 10)
                   .toUtf8()
            + '\n';
    };
    const std::chrono::steady_clock::duration firstMove = test::timeOf([&] {
        RawConnection mover(socket);
        mover.send(move(0));
        EXPECT_TRUE(mover.answeredWithin(60s));
        EXPECT_TRUE(mover.received.contains("{\"ok\":true}")) << mover.received.toStdString();
    });
    RawConnection mover(socket);
    for (int n = 1; n < 20; ++n)
        mover.send(move(n));
    ASSERT_TRUE(mover.closedByTheHostWithin(test::hangBound(19 * firstMove)))
        << "the first move took " << std::chrono::duration_cast<std::chrono::milliseconds>(firstMove).count() << " ms";
    EXPECT_EQ(mover.received.count("{\"ok\":true}"), 19) << mover.received.toStdString();
    EXPECT_LE(std::filesystem::file_size(widgetFile()), WidgetCollection::maxFileBytes);

    host->terminate();
    ASSERT_TRUE(host->waitForFinished(int(test::hangBound(start).count())))
        << "the first start took " << std::chrono::duration_cast<std::chrono::milliseconds>(start).count() << " ms";
    startHost(test::hangBound(start));
    const QStringList listed = run({"list"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), WidgetCollection::maxWidgets);
    EXPECT_TRUE(listed.at(19).startsWith("20\t")) << listed.at(19).toStdString();
    EXPECT_TRUE(listed.at(19).contains("190,190")) << listed.at(19).toStdString();
}

TEST_F(HostProgram, AFloodOfRequestsLeavesItAnsweringAndALineThatNeverEndsIsClosed)
{
    QProcess& host = startHost();
    const std::string socket = (dir / "runtime" / "pellowmar-widget-host.sock").string();
    // The gallery comes up first: drawing its previews is the host's work of
    // seconds on a loaded machine, which the flood must not add to.
    RawConnection first(socket);
    first.send("{\"request\":\"gallery\"}\n");
    ASSERT_TRUE(first.answeredWithin(std::chrono::seconds(60)));
    RawConnection half(socket);
    half.send(R"({"request":"li)");
    std::vector<std::unique_ptr<RawConnection>> floods;
    QByteArray gallery;
    for (int n = 0; n < 2000; ++n)
        gallery += "{\"request\":\"gallery\"}\n";
    for (int n = 0; n < 10; ++n) {
        floods.push_back(std::make_unique<RawConnection>(socket));
        floods.back()->send(gallery);
    }

    // What `list` asks is answered in its turn. The deadlines only bound a
    // broken run: a loaded machine may take the host seconds for a second
    // gallery, which the command line would not wait for.
    RawConnection list(socket);
    list.send("{\"request\":\"configurations\"}\n");
    ASSERT_TRUE(list.answeredWithin(std::chrono::seconds(60)));
    EXPECT_TRUE(QJsonDocument::fromJson(list.received).object().value("ok").toBool()) << list.received.toStdString();
    EXPECT_EQ(host.state(), QProcess::Running);
    ASSERT_TRUE(half.closedByTheHostWithin(std::chrono::seconds(60)));
    EXPECT_TRUE(half.received.contains("no whole request line arrived")) << half.received.toStdString();
    for (auto& flood : floods)
        flood.reset();
    RawConnection add(socket);
    add.send("{\"request\":\"add\",\"kind\":\"PellowmarGallerySlot1\"}\n");
    ASSERT_TRUE(add.answeredWithin(std::chrono::seconds(60)));
    EXPECT_TRUE(add.received.contains("\"ok\":true")) << add.received.toStdString();
    EXPECT_EQ(run({"list"}).out.count('\n'), 1);
}

TEST_F(HostProgram, PeersThatNeverReadTheirAnswersAreClosedAndAListIsAnsweredMeanwhile)
{
    startHost();
    const std::string socket = (dir / "runtime" / "pellowmar-widget-host.sock").string();
    // Nine widgets make every answer to `configurations` a few kilobytes long,
    // so two hundred of them are more than the system holds for a peer.
    RawConnection adder(socket);
    for (int n = 0; n < 9; ++n)
        adder.send(QStringLiteral(R"({"request":"add","kind":"PellowmarGallerySlot1","position":{"x":%1,"y":%2}})")
                       .arg(n % 3 * 170)
                       .arg(n / 3 * 170)
                       .toUtf8()
            + '\n');
    ASSERT_TRUE(adder.closedByTheHostWithin(std::chrono::seconds(60)));
    ASSERT_EQ(adder.received.count("\"ok\":true"), 9) << adder.received.toStdString();

    QByteArray asks;
    for (int n = 0; n < 200; ++n)
        asks += "{\"request\":\"configurations\"}\n";
    std::vector<std::unique_ptr<RawConnection>> peers;
    for (int n = 0; n < 70; ++n) {
        peers.push_back(std::make_unique<RawConnection>(socket));
        peers.back()->send(asks);
    }
    // The limit only bounds a broken run: the peers that read nothing leave
    // their places within a second or two.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    };
    RawConnection list(socket);
    list.send("{\"request\":\"configurations\"}\n");
    ASSERT_TRUE(list.answeredWithin(left()));
    EXPECT_TRUE(QJsonDocument::fromJson(list.received).object().value("ok").toBool())
        << list.received.left(200).toStdString();
    for (std::size_t n = 0; n < peers.size(); ++n)
        ASSERT_TRUE(peers[n]->closedByTheHostWithin(left())) << n;
    EXPECT_EQ(run({"list"}).out.count('\n'), 9);
}

// Where no host runs, the gallery command becomes the host, so that the
// gallery's menu entry works before the app ran.
struct NoHostCase {
    const char* name;
    bool deadHostsSocket; // a socket file a host that died left behind
};

class GalleryCommandWithoutAHost : public HostProgram, public ::testing::WithParamInterface<NoHostCase> {};

TEST_P(GalleryCommandWithoutAHost, BecomesTheHost)
{
    std::optional<SocketInTheHostsPlace> left;
    if (GetParam().deadHostsSocket)
        left.emplace((dir / "runtime" / "pellowmar-widget-host.sock").string(), false);
    QProcess& host = start({"gallery"});
    EXPECT_TRUE(test::eventually([&] { return run({"list"}).status == 0 || host.state() == QProcess::NotRunning; }));
    EXPECT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();
    EXPECT_EQ(run({"add", "PellowmarGallerySlot1"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Sessions, GalleryCommandWithoutAHost,
    ::testing::Values(NoHostCase {"nothingThere", false}, NoHostCase {"aDeadHostsSocket", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that was reached but did not answer in time still holds the session:
// the command says so and leaves it there, rather than try to become a second
// host that its lock would refuse.
TEST_F(HostProgram, GalleryCommandSaysWhenTheHostGaveNoAnswerAndLeavesItThere)
{
    SocketInTheHostsPlace silent((dir / "runtime" / "pellowmar-widget-host.sock").string(), true);
    const Outcome gallery = run({"gallery"});
    EXPECT_EQ(gallery.status, 1);
    EXPECT_TRUE(gallery.err.contains("the widget host did not answer")) << gallery.err.toStdString();
    EXPECT_EQ(silent.taken, 1);
    // Nothing took its place.
    EXPECT_EQ(run({"list"}).status, 1);
    EXPECT_EQ(silent.taken, 2);
}

TEST_F(HostProgram, SecondHostIsRefusedBeforeItReadsTheFile)
{
    startHost();
    writeFileAtomically(widgetFile(), "{");
    const Outcome second = run({});
    EXPECT_NE(second.status, 0);
    EXPECT_TRUE(second.err.contains("already runs")) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("fix or move")) << second.err.toStdString();
}

TEST_F(HostProgram, FileWidgetsOfUnknownKindsOrOffEveryScreenAreReported)
{
    writeFileAtomically(widgetFile(), R"({"widgets":[
        {"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":0,"y":0},
        {"id":2,"kind":"PellowmarGallerySlot10","family":"small","x":200,"y":0},
        {"id":3,"kind":"PellowmarGallerySlot3","family":"small","x":5000,"y":-40}
    ]})");
    QProcess& host = startHost();
    EXPECT_TRUE(test::eventually([&] { return saidBy(host).count('\n') >= 2; })) << said.toStdString();
    EXPECT_TRUE(said.contains(R"(widget 2 has the kind "PellowmarGallerySlot10")")) << said.toStdString();
    EXPECT_TRUE(said.contains("remove it with: pellowmar-widget-host remove 2")) << said.toStdString();
    EXPECT_TRUE(said.contains("widget 3 stood partly off every screen at 5000,-40")) << said.toStdString();
    // Moved wholly onto the one offscreen screen, and kept there.
    const QString listed = run({"list"}).out;
    EXPECT_FALSE(listed.contains("5000,-40")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("PellowmarGallerySlot10")) << listed.toStdString();
}

// Nine widgets whose pictures are still being drawn, as they are for seconds
// with costly scene pictures: the host's drawings wait for a gate the test
// opens. Its command line is answered meanwhile, and a change it made is
// reported as made.
TEST_F(HostProgram, ItsCommandLineIsAnsweredWhileNinePicturesAreBeingDrawn)
{
    test::writePublishedContent(SharedStore(dir / "data" / "group.dev.pellowmar.shared"), test::publicationOn({3, 3}));
    QJsonArray widgets;
    for (int n = 0; n < 9; ++n)
        widgets.append(QJsonObject {{"id", n + 1}, {"kind", QStringLiteral("PellowmarGallerySlot%1").arg(n + 1)},
            {"family", "small"}, {"x", n % 3 * 180}, {"y", n / 3 * 180}});
    writeFileAtomically(widgetFile(), QJsonDocument(QJsonObject {{"widgets", widgets}}).toJson().toStdString());
    environment.insert("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_GATED_WIDGETS_PLUGIN);
    environment.insert("PELLOWMAR_TEST_DRAWING_GATE", path("gate"));
    environment.insert("PELLOWMAR_TEST_DRAWING_LOG", path("drawings"));
    const auto drawings = [&](const char* line) {
        const auto log = readFileIfExists(dir / "drawings");
        return log ? QByteArray::fromStdString(*log).count(QByteArray(line) + '\n') : 0;
    };
    QProcess& host = startHost();
    ASSERT_TRUE(test::eventually([&] { return drawings("began") > 0; })) << saidBy(host).toStdString();

    const Outcome listed = run({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count('\n'), 9);
    const Outcome added = run({"add", "PellowmarGallerySlot1", "--at", "560,0"});
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, "10\n");
    const Outcome reloaded = run({"reload"});
    EXPECT_EQ(reloaded.status, 0) << reloaded.err.toStdString();
    EXPECT_EQ(run({"list"}).out.count('\n'), 10);
    EXPECT_EQ(drawings("ended"), 0) << "an answer waited for a picture";

    // The gate opens: every widget's picture is drawn, once.
    writeFileAtomically(dir / "gate", "");
    EXPECT_TRUE(test::eventually([&] { return drawings("ended") == 10; })) << drawings("ended");
    EXPECT_EQ(drawings("began"), 10);
    EXPECT_EQ(host.state(), QProcess::Running);
}

TEST_F(HostProgram, CommandLineSaysWhatItChoseAndWhatIsValid)
{
    startHost();
    const Outcome plain = run({"add", "PellowmarGallerySlot1"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "1\n");
    EXPECT_TRUE(plain.err.contains("no --family given, so the widget is small")) << plain.err.toStdString();
    EXPECT_TRUE(plain.err.contains("no --at given, so it stands at 0,0")) << plain.err.toStdString();

    const Outcome placed = run({"add", "PellowmarGallerySlot2", "--family", "large", "--at", "10,10"});
    EXPECT_EQ(placed.status, 0);
    EXPECT_TRUE(placed.err.isEmpty()) << placed.err.toStdString();

    const Outcome unknown = run({"add", "PellowmarGallerySlot10"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("PellowmarGallerySlot1, ")) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains("PellowmarGallerySlot9")) << unknown.err.toStdString();

    const Outcome off = run({"add", "PellowmarGallerySlot3", "--family", "large", "--at", "100000,0"});
    EXPECT_EQ(off.status, 1);
    EXPECT_TRUE(off.err.contains("partly off every screen")) << off.err.toStdString();
    EXPECT_EQ(run({"list"}).out.count('\n'), 2);
}

} // namespace
} // namespace pellowmar
