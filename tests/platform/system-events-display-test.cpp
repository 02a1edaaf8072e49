// The desktop's reasons to sleep reaching the app through its real sources on
// the test session: the X server's own screen saver, forced on and off with
// xset, and stand-ins for the login manager and a screen saver on the
// session's bus. The app is paused when the first begins and woken only when
// none holds any more.
#include "platform/system-events.h"
#include "platform/x11-blanking-watch.h"

#include "tests/support/eventually.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellowmar {
namespace {

// The application on the test's X display, and a connection of its own to
// the session bus for the stand-ins; made and gone with each test.
class DesktopSession {
private:
    int argc_ = 1;
    char program_[24] = "system-events-test";
    char* argv_[2] = {program_, nullptr};

public:
    QGuiApplication app {argc_, argv_};
    // A connection name of each test's own, as Qt keeps a name for the
    // process's life.
    const QString busName = QStringLiteral("stand-ins-%1").arg(QString::fromStdString(testName()));
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName);

    ~DesktopSession()
    {
        // The next test, or the next program on this display, finds the
        // screens shown.
        xset("reset");
        QDBusConnection::disconnectFromBus(busName);
    }

    static std::string testName()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
    }

    // Forces the X server's screen saver on ("activate") or off ("reset").
    static bool xset(const char* action)
    {
        QProcess process;
        process.start(QStringLiteral("xset"), {QStringLiteral("s"), QString::fromLatin1(action)});
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }
};

void processFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool processUntil(const std::function<bool()>& ready)
{
    return test::eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ready();
    });
}

TEST(X11BlankingWatch, hearsTheServersScreenSaverComeAndGo)
{
    DesktopSession session;
    ASSERT_TRUE(DesktopSession::xset("reset"));
    const auto watch = X11BlankingWatch::open();
    std::vector<std::string> heard;
    QObject::connect(watch.get(), &X11BlankingWatch::blanked, [&] { heard.push_back("blanked"); });
    QObject::connect(watch.get(), &X11BlankingWatch::unblanked, [&] { heard.push_back("unblanked"); });
    processFor(100);
    EXPECT_TRUE(heard.empty());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(DesktopSession::xset("activate"));
        ASSERT_TRUE(processUntil([&] { return heard.size() == std::size_t(2 * round + 1); }));
        EXPECT_TRUE(watch->isBlanked());
        ASSERT_TRUE(DesktopSession::xset("reset"));
        ASSERT_TRUE(processUntil([&] { return heard.size() == std::size_t(2 * round + 2); }));
        EXPECT_FALSE(watch->isBlanked());
    }
    EXPECT_EQ(heard, (std::vector<std::string> {"blanked", "unblanked", "blanked", "unblanked"}));

    // Screens blanked before the app listens are told as soon as it does.
    ASSERT_TRUE(DesktopSession::xset("activate"));
    const auto late = X11BlankingWatch::open();
    bool blanked = false;
    QObject::connect(late.get(), &X11BlankingWatch::blanked, [&] { blanked = true; });
    EXPECT_TRUE(processUntil([&] { return blanked; }));
}

// Answers the session lookup by process, as the login manager does.
class FakeLogin final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetSessionByPID"))
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
        else
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
};

enum class Source { sleep, saver, blanking };

const char* nameOf(Source source)
{
    switch (source) {
    case Source::sleep:
        return "sleep";
    case Source::saver:
        return "saver";
    case Source::blanking:
        return "blanking";
    }
    return "?";
}

// The order the three begin in; they end in the same order, so that the
// first to end always leaves two holding.
using Order = std::vector<Source>;

std::string caseName(const Order& order)
{
    std::string name;
    for (const Source source : order)
        name += (name.empty() ? "" : "_") + std::string(nameOf(source));
    return name;
}

void PrintTo(const Order& order, std::ostream* out) { *out << caseName(order); }

class SleepSources : public ::testing::TestWithParam<Order> {};

TEST_P(SleepSources, pauseAtTheFirstAndWakeAfterTheLast)
{
    DesktopSession session;
    ASSERT_TRUE(session.bus.isConnected()) << "no session bus: run under the test X session";
    ASSERT_TRUE(DesktopSession::xset("reset"));
    FakeLogin login;
    ASSERT_TRUE(session.bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &login));
    ASSERT_TRUE(session.bus.registerService(QStringLiteral("org.freedesktop.login1")));

    std::vector<std::string> heard;
    SystemEventHandlers handlers;
    handlers.sleep = [&] { heard.push_back("sleep"); };
    handlers.wake = [&] { heard.push_back("wake"); };
    const auto events = listenToSystemEvents(std::move(handlers), {},
        SystemEventBuses {QDBusConnection::sessionBus(), QDBusConnection::sessionBus()});
    // Time for the login manager's session lookup.
    processFor(300);

    const auto signal = [&](const QString& path, const QString& interface, const QString& member, bool value) {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
        message << value;
        ASSERT_TRUE(session.bus.send(message));
    };
    const auto set = [&](Source source, bool on) {
        switch (source) {
        case Source::sleep:
            signal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                QStringLiteral("PrepareForSleep"), on);
            break;
        case Source::saver:
            signal(QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                QStringLiteral("ActiveChanged"), on);
            break;
        case Source::blanking:
            ASSERT_TRUE(DesktopSession::xset(on ? "activate" : "reset"));
            break;
        }
        // Each source's news is on its way at once; nothing else should come.
        processFor(300);
    };

    const Order& order = GetParam();
    for (const Source source : order) {
        set(source, true);
        EXPECT_EQ(heard, std::vector<std::string> {"sleep"}) << "after " << nameOf(source) << " began";
    }
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        set(order[i], false);
        EXPECT_EQ(heard, std::vector<std::string> {"sleep"}) << "after " << nameOf(order[i]) << " ended";
    }
    set(order.back(), false);
    EXPECT_EQ(heard, (std::vector<std::string> {"sleep", "wake"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, SleepSources,
    ::testing::Values(Order {Source::sleep, Source::saver, Source::blanking},
        Order {Source::sleep, Source::blanking, Source::saver}, Order {Source::saver, Source::sleep, Source::blanking},
        Order {Source::saver, Source::blanking, Source::sleep}, Order {Source::blanking, Source::sleep, Source::saver},
        Order {Source::blanking, Source::saver, Source::sleep}),
    [](const auto& info) { return caseName(info.param); });

} // namespace
} // namespace pellowmar
