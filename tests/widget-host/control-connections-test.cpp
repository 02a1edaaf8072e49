// The host's control socket under the traffic of a script gone wrong: lines that
// never end, lines that never stop, answers never read, more connections than
// it serves at once.
#include "widget-host/control-connections.h"

#include "tests/support/async-test.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/manual-host-clock.h"
#include "tests/widget-host/raw-connection.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// A served socket whose answers echo the request line, counted by request.
struct SocketFixture {
    explicit SocketFixture(HostClock& clock, ControlConnections::Limits limits = {})
    {
        test::coreApplication();
        EXPECT_TRUE(server.listen(QString::fromStdString((dir / "control.sock").string())));
        connections = std::make_unique<ControlConnections>(
            server,
            [this](const QByteArray& line) {
                const QString request = QJsonDocument::fromJson(line).object().value("request").toString();
                ++answered[request];
                QJsonObject answer {{"ok", true}, {"request", request}};
                if (answerPadding > 0)
                    answer.insert("pad", QString(answerPadding, 'x'));
                return answer;
            },
            clock, limits);
    }

    // A connection the host serves already.
    std::unique_ptr<QLocalSocket> connect()
    {
        auto socket = std::make_unique<QLocalSocket>();
        const std::size_t before = connections->servedConnections();
        socket->connectToServer(server.fullServerName());
        EXPECT_TRUE(test::runUntil([&] { return connections->servedConnections() > before; }));
        return socket;
    }
    // The next answer on `socket`, or an empty object when the host closed it first.
    static QJsonObject nextAnswer(QLocalSocket& socket)
    {
        test::runUntil([&] { return socket.canReadLine() || socket.state() == QLocalSocket::UnconnectedState; });
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
    static bool closedByTheHost(QLocalSocket& socket)
    {
        return test::runUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; });
    }

    std::string path() const { return server.fullServerName().toStdString(); }

    test::TempDir dir;
    QLocalServer server;
    std::map<QString, int> answered;
    // Characters an answer carries beyond the echo of its request.
    int answerPadding = 0;
    std::unique_ptr<ControlConnections> connections;
};

TEST(ControlConnections, ALineMustArriveWholeWithinASecondOfTheLastAnswer)
{
    test::ManualHostClock clock;
    SocketFixture host(clock);
    auto client = host.connect();

    // Lines that take up to nine tenths of a second each, sent in pieces, are
    // answered one after the other for as long as they come: the second runs
    // from each answer.
    for (int line = 0; line < 30; ++line) {
        for (const char* piece : {"{\"requ", "est\":\"li", "st\"}\n"}) {
            clock.advance(300ms);
            client->write(piece);
            client->flush();
        }
        const QJsonObject answer = SocketFixture::nextAnswer(*client);
        ASSERT_EQ(answer.value("request").toString(), "list") << line;
    }
    EXPECT_EQ(host.answered["list"], 30);

    // A line that stops half way is held no longer than the second.
    client->write("{\"request\":\"gal");
    client->flush();
    clock.advance(500ms);
    test::runFor(50ms);
    clock.advance(490ms);
    test::runFor(50ms);
    EXPECT_EQ(client->state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(host.connections->servedConnections(), 1u);
    clock.advance(20ms);
    const QJsonObject refused = SocketFixture::nextAnswer(*client);
    EXPECT_FALSE(refused.value("ok").toBool(true));
    EXPECT_TRUE(refused.value("error").toString().contains("within 1000 ms")) << refused.value("error").toString().toStdString();
    EXPECT_TRUE(SocketFixture::closedByTheHost(*client));
    EXPECT_EQ(host.connections->servedConnections(), 0u);
    EXPECT_EQ(host.answered["gallery"], 0);

    // So is a connection on which nothing comes at all.
    auto silent = host.connect();
    clock.advance(1001ms);
    EXPECT_TRUE(SocketFixture::closedByTheHost(*silent));
}

TEST(ControlConnections, AHalfLineIsClosedOnTheRealClock)
{
    SocketFixture host(systemHostClock());
    auto client = host.connect();
    const auto sent = std::chrono::steady_clock::now();
    client->write("{\"request\":\"gal");
    client->flush();
    // The limit only bounds a broken run.
    ASSERT_TRUE(test::runUntil([&] { return client->state() == QLocalSocket::UnconnectedState; }, 60s));
    // Qt's coarse timers may fire a twentieth early.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 900ms);
    EXPECT_EQ(host.answered["gallery"], 0);
}

TEST(ControlConnections, ALineThatArrivedWhileTheHostWasBusyIsAnsweredAfterItsSecond)
{
    // The host presenting its gallery on a loaded machine holds its thread for
    // longer than the second; a line that came whole meanwhile is no stalled one.
    SocketFixture host(systemHostClock());
    auto client = host.connect();
    client->write("{\"request\":\"list\"}\n");
    client->flush();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(SocketFixture::nextAnswer(*client).value("request").toString(), "list");
    EXPECT_EQ(host.answered["list"], 1);
}

TEST(ControlConnections, AnsweredLinesComeBeforeAPeerThatLeavesAtOnce)
{
    // As the app sends its reload and gallery requests: write, then go.
    test::ManualHostClock clock;
    SocketFixture host(clock);
    QLocalSocket client;
    client.connectToServer(host.server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(10'000));
    client.write("{\"request\":\"reloadAllTimelines\"}\n{\"request\":\"gallery\"}\n");
    client.disconnectFromServer();
    ASSERT_TRUE(test::runUntil([&] { return host.answered["gallery"] == 1; }));
    EXPECT_EQ(host.answered["reloadAllTimelines"], 1);
    EXPECT_TRUE(test::runUntil([&] { return host.connections->servedConnections() == 0; }));
}

TEST(ControlConnections, ALineLongerThanAMegabyteIsRefused)
{
    test::ManualHostClock clock;
    SocketFixture host(clock);
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended);
        auto client = host.connect();
        QByteArray line = "{\"request\":\"list\",\"pad\":\"" + QByteArray(1024 * 1024, 'x') + "\"}";
        if (ended)
            line += '\n';
        client->write(line);
        const QJsonObject refused = SocketFixture::nextAnswer(*client);
        EXPECT_EQ(refused.value("error").toString(), "request too long");
        EXPECT_TRUE(SocketFixture::closedByTheHost(*client));
    }
    EXPECT_EQ(host.answered["list"], 0);
    // A line of the limit itself is answered.
    auto client = host.connect();
    const QByteArray head = "{\"request\":\"list\",\"pad\":\"";
    client->write(head + QByteArray(1024 * 1024 - head.size() - 2, 'x') + "\"}\n");
    EXPECT_EQ(SocketFixture::nextAnswer(*client).value("request").toString(), "list");
}

TEST(ControlConnections, AListIsAnsweredWhileAFloodWaitsAndTheFloodIsAnsweredWhole)
{
    test::ManualHostClock clock;
    SocketFixture host(clock);
    auto flood = host.connect();
    constexpr int floodLines = 20'000;
    QByteArray lines;
    for (int n = 0; n < floodLines; ++n)
        lines += "{\"request\":\"gallery\"}\n";
    flood->write(lines);
    // Something else of the host's, such as a window's drawing, gets its turn
    // during the flood.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(0);
    ASSERT_TRUE(test::runUntil([&] { return host.answered["gallery"] > 0; }));

    auto list = host.connect();
    list->write("{\"request\":\"list\"}\n");
    EXPECT_EQ(SocketFixture::nextAnswer(*list).value("request").toString(), "list");
    EXPECT_LT(host.answered["gallery"], floodLines);
    EXPECT_GT(ticks, 0);

    // Nothing of the flood is lost: every line is answered in the end.
    int answers = 0;
    ASSERT_TRUE(test::runUntil(
        [&] {
            while (flood->canReadLine()) {
                flood->readLine();
                ++answers;
            }
            return answers == floodLines;
        },
        120s));
    EXPECT_EQ(host.answered["gallery"], floodLines);
}

TEST(ControlConnections, ConnectionsBeyondTheLimitWaitForAServedOneToEnd)
{
    test::ManualHostClock clock;
    ControlConnections::Limits limits;
    limits.mostConnections = 2;
    SocketFixture host(clock, limits);
    auto first = host.connect();
    auto second = host.connect();
    QLocalSocket third;
    third.connectToServer(host.server.fullServerName());
    ASSERT_TRUE(third.waitForConnected(10'000));
    third.write("{\"request\":\"list\"}\n");
    test::runFor(100ms);
    EXPECT_EQ(host.connections->servedConnections(), 2u);
    EXPECT_EQ(host.answered["list"], 0);

    first->disconnectFromServer();
    EXPECT_EQ(SocketFixture::nextAnswer(third).value("request").toString(), "list");
}

// Lines that a peer sends at once; answered with 400 characters each, they
// come to more than the system holds for a peer that does not read.
QByteArray galleryFlood(int lines)
{
    QByteArray flood;
    for (int n = 0; n < lines; ++n)
        flood += "{\"request\":\"gallery\"}\n";
    return flood;
}
constexpr int floodLines = 1000;
constexpr int largeAnswer = 400;

struct NeverReadingPeersCase {
    const char* name;
    bool peersLeave;
    // Answers so large that the system takes one in part.
    int answerPadding = largeAnswer;
    int lines = floodLines;
};

class PeersThatNeverRead : public ::testing::TestWithParam<NeverReadingPeersCase> {};

TEST_P(PeersThatNeverRead, HoldNoPlaceBeyondTheSecondAndAListIsAnswered)
{
    test::ManualHostClock clock;
    SocketFixture host(clock);
    host.answerPadding = GetParam().answerPadding;
    const int lines = GetParam().lines;
    const QByteArray flood = galleryFlood(lines);
    std::vector<std::unique_ptr<test::RawConnection>> peers;
    for (std::size_t n = 0; n < 70; ++n) {
        peers.push_back(std::make_unique<test::RawConnection>(host.path()));
        ASSERT_EQ(peers.back()->sendWithoutWaiting(flood), flood.size());
        // Taken in before the next comes, so that the system's short queue of
        // connections never holds the test up.
        ASSERT_TRUE(test::runUntil([&] {
            return host.connections->servedConnections() == std::min<std::size_t>(n + 1, 64)
                && (n < 64 || host.server.hasPendingConnections());
        }));
    }
    // The served peers have every line answered, and the host keeps what the
    // system does not take for them.
    ASSERT_TRUE(test::runUntil([&] { return host.answered["gallery"] == 64 * lines; }, 120s));
    ASSERT_EQ(host.connections->servedConnections(), 64u);
    if (GetParam().peersLeave)
        peers.clear();

    QLocalSocket list;
    list.connectToServer(host.server.fullServerName());
    list.write("{\"request\":\"list\"}\n");
    if (!GetParam().peersLeave) {
        clock.advance(999ms);
        test::runFor(100ms);
        EXPECT_FALSE(list.canReadLine());
        EXPECT_EQ(host.connections->servedConnections(), 64u);
        clock.advance(1ms);
    }
    EXPECT_EQ(SocketFixture::nextAnswer(list).value("request").toString(), "list");

    // The peers taken in meanwhile go the same way a second after their
    // answers stopped, those that left as soon as the host learns it.
    if (!GetParam().peersLeave) {
        ASSERT_TRUE(test::runUntil([&] { return host.answered["gallery"] == 70 * lines; }));
        clock.advance(1000ms);
        for (std::size_t n = 0; n < peers.size(); ++n)
            EXPECT_TRUE(peers[n]->closedByTheHost()) << n;
    }
    EXPECT_TRUE(test::runUntil([&] { return host.connections->servedConnections() <= 1; }));
}

INSTANTIATE_TEST_SUITE_P(ControlConnections, PeersThatNeverRead,
    ::testing::Values(NeverReadingPeersCase {"stay", false}, NeverReadingPeersCase {"leave", true},
        NeverReadingPeersCase {"stayWithLargeAnswers", false, 100'000, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlConnections, APeerThatReadsSlowlyKeepsItsConnectionUntilItStopsReading)
{
    test::ManualHostClock clock;
    ControlConnections::Limits limits;
    // Its further lines wait while any answer does, so that only the
    // deadline's own look at the system's buffer can see it read.
    limits.mostUnreadAnswers = 0;
    SocketFixture host(clock, limits);
    host.answerPadding = largeAnswer;
    test::RawConnection peer(host.path());
    const QByteArray flood = galleryFlood(floodLines);
    ASSERT_EQ(peer.sendWithoutWaiting(flood), flood.size());
    ASSERT_TRUE(test::runUntil([&] { return host.answered["gallery"] > 0; }));

    // It asks for more and takes a few of its answers within each second, for
    // many seconds: too few for the event loop to hear of the room they make.
    for (int period = 0; period < 20; ++period) {
        peer.readWithoutWaiting(16 * 1024);
        ASSERT_FALSE(peer.hungUp()) << period;
        const QByteArray more = galleryFlood(20);
        ASSERT_EQ(peer.sendWithoutWaiting(more), more.size());
        test::runFor(10ms);
        clock.advance(900ms);
    }
    EXPECT_EQ(host.connections->servedConnections(), 1u);
    EXPECT_GT(peer.received.size(), 10 * 16 * 1024);
    EXPECT_FALSE(peer.received.contains("\"ok\":false"));

    // Then it reads no more. The host goes on with its lines until the room
    // the last read made is used up, and its look after that ends the
    // connection.
    for (int look = 0; !peer.hungUp(); ++look) {
        ASSERT_LT(look, 20);
        test::runFor(10ms);
        clock.advance(500ms);
    }
    EXPECT_EQ(host.connections->servedConnections(), 0u);
}

} // namespace
} // namespace pellowmar
