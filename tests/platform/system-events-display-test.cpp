// The desktop's reasons to sleep reaching the app through its real sources on
// the test session: the X server's own screen saver, forced on and off with
// xset, stand-ins for the login manager and a screen saver on the session's
// bus, and a screen locker that tells nobody. The app is paused when the
// first begins and woken only when none holds any more; a lock that was only
// asked for holds while something shows it.
#include "platform/session-lock.h"
#include "platform/system-events.h"
#include "platform/x11-blanking-watch.h"
#include "platform/x11-screen-cover-watch.h"

#include "tests/platform/bus-stand-in.h"
#include "tests/platform/locker-stand-in.h"
#include "tests/platform/manual-watch-clock.h"
#include "tests/support/eventually.h"

#include <QDBusConnection>
#include <QDBusMessage>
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

using test::FakeLogin;
using test::FakeScreenSaver;

// The login manager, and the screen saver when one is given, on the stand-ins'
// connection; false when a name or an object could not be taken.
bool offer(QDBusConnection& bus, FakeLogin& login, FakeScreenSaver* saver = nullptr)
{
    return login.offerOn(bus) && (!saver || saver->offerOn(bus));
}

void sendSignal(QDBusConnection& bus, const QString& path, const QString& interface, const QString& member,
    const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
    message.setArguments(arguments);
    ASSERT_TRUE(bus.send(message));
}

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
    ASSERT_TRUE(offer(session.bus, login));

    std::vector<std::string> heard;
    SystemEventHandlers handlers;
    handlers.sleep = [&] { heard.push_back("sleep"); };
    handlers.wake = [&] { heard.push_back("wake"); };
    const auto events = listenToSystemEvents(std::move(handlers), {},
        SystemEventBuses {QDBusConnection::sessionBus(), QDBusConnection::sessionBus()});
    // Time for the login manager's session lookup.
    processFor(300);

    const auto signal = [&](const QString& path, const QString& interface, const QString& member, bool value) {
        sendSignal(session.bus, path, interface, member, {value});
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

// Tells when the stand-ins' news sent so far has been handled here: the bus
// delivers one sender's messages in order, so the news sent before a marker
// has reached its watch when the marker has come, and what the news started
// runs with the events already posted.
class NewsMarker final : public QObject {
    Q_OBJECT

public:
    explicit NewsMarker(QDBusConnection& standIns)
        : standIns_(standIns)
    {
        QDBusConnection::sessionBus().connect(
            QString(), path(), interface(), QStringLiteral("Reached"), this, SLOT(reached(int)));
    }

    bool settle()
    {
        ++sent_;
        sendSignal(standIns_, path(), interface(), QStringLiteral("Reached"), {sent_});
        if (!processUntil([&] { return reached_ == sent_; }))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

public slots:
    void reached(int number) { reached_ = number; }

private:
    static QString path() { return QStringLiteral("/test/marker"); }
    static QString interface() { return QStringLiteral("org.example.TestMarker"); }

    QDBusConnection& standIns_;
    int sent_ = 0;
    int reached_ = 0;
};

// What the login manager, the screen saver, a screen locker that reports
// nothing and the person tell, one piece of news at a time, and time passing
// on the app's clock.
enum class News {
    lockAsked,        // logind's Lock
    unlockAsked,      // logind's Unlock
    lockerLocked,     // LockedHint true
    lockerUnlocked,   // LockedHint false
    anotherInFront,   // Active false
    backInFront,      // Active true
    saverShows,       // ActiveChanged(true)
    saverGone,        // ActiveChanged(false)
    lockerMaps,       // a locker's window over the screen, with both grabs
    lockerExits,      // the locker ends without a word
    personResumes,    // the person plays the stage from the app
    timePasses,       // `time` passes, looked at every period
};

struct Step {
    News news;
    // While time passes: at every period of it.
    bool pausedAfter;
    std::chrono::milliseconds time {0};
};

Step passes(std::chrono::milliseconds time, bool pausedAfter) { return {News::timePasses, pausedAfter, time}; }

// How often the test looks while time passes on the app's clock.
constexpr std::chrono::milliseconds period {100};
constexpr std::chrono::milliseconds confirmation = SessionLock::confirmationTime;

// The session's state when the app starts, the pause that must follow at
// once, and then each piece of news with the pause it must leave.
struct SessionOrder {
    const char* name;
    bool startsLocked = false;
    bool startsInFront = true;
    bool saverShowsAtStart = false;
    bool pausedAtStart = false;
    std::vector<Step> steps;
};

void PrintTo(const SessionOrder& order, std::ostream* out) { *out << order.name; }

class SessionNews : public ::testing::TestWithParam<SessionOrder> {};

TEST_P(SessionNews, pausesUntilTheLockAndTheSessionAndTheScreenSaverAllEnd)
{
    const SessionOrder& order = GetParam();
    DesktopSession session;
    ASSERT_TRUE(session.bus.isConnected()) << "no session bus: run under the test X session";
    ASSERT_TRUE(DesktopSession::xset("reset"));
    FakeLogin login;
    login.properties = {{QStringLiteral("Active"), order.startsInFront}, {QStringLiteral("LockedHint"), order.startsLocked}};
    FakeScreenSaver saver;
    saver.shows = order.saverShowsAtStart;
    ASSERT_TRUE(offer(session.bus, login, &saver));
    NewsMarker marker(session.bus);
    test::LockerStandIn locker(QStringLiteral(PELLOWMAR_LOCKER_STAND_IN));
    ASSERT_TRUE(locker.start());

    bool paused = false;
    int changes = 0;
    SystemEventHandlers handlers;
    handlers.sleep = [&] {
        EXPECT_FALSE(paused) << "paused twice";
        paused = true;
        ++changes;
    };
    handlers.wake = [&] {
        EXPECT_TRUE(paused) << "woken while awake";
        paused = false;
        ++changes;
    };
    // Time passes only when the test says so: a slow machine never lets a
    // lock's wait run out between two pieces of news.
    test::ManualWatchClock clock;
    const auto events = listenToSystemEvents(std::move(handlers), {},
        SystemEventBuses {QDBusConnection::sessionBus(), QDBusConnection::sessionBus()}, clock);
    const auto* covers = events->findChild<X11ScreenCoverWatch*>();
    ASSERT_NE(covers, nullptr) << "no watch of the screen's covers";
    // Both were asked for the state they start in.
    ASSERT_TRUE(processUntil([&] { return login.stateReads > 0 && saver.questions > 0; }));
    ASSERT_TRUE(marker.settle());
    EXPECT_EQ(paused, order.pausedAtStart) << "at the start";
    int expectedChanges = order.pausedAtStart ? 1 : 0;

    const auto saverSignal = [&](bool shows) {
        sendSignal(session.bus, QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), {shows});
    };
    bool expected = order.pausedAtStart;
    const auto check = [&](std::size_t step, bool pausedAfter) {
        expectedChanges += pausedAfter != expected;
        expected = pausedAfter;
        EXPECT_EQ(paused, pausedAfter) << "after step " << step;
        EXPECT_EQ(changes, expectedChanges) << "after step " << step;
    };
    for (std::size_t i = 0; i < order.steps.size(); ++i) {
        const Step& step = order.steps[i];
        switch (step.news) {
        case News::lockAsked:
            ASSERT_TRUE(login.askToLock());
            break;
        case News::unlockAsked:
            ASSERT_TRUE(login.askToUnlock());
            break;
        case News::lockerLocked:
            ASSERT_TRUE(login.setProperty(QStringLiteral("LockedHint"), true));
            break;
        case News::lockerUnlocked:
            ASSERT_TRUE(login.setProperty(QStringLiteral("LockedHint"), false));
            break;
        case News::anotherInFront:
            ASSERT_TRUE(login.setProperty(QStringLiteral("Active"), false));
            break;
        case News::backInFront:
            ASSERT_TRUE(login.setProperty(QStringLiteral("Active"), true));
            break;
        case News::saverShows:
            saverSignal(true);
            break;
        case News::saverGone:
            saverSignal(false);
            break;
        case News::lockerMaps:
            ASSERT_TRUE(locker.lock());
            ASSERT_TRUE(processUntil([&] { return !covers->covers().empty(); })) << "the locker's window was not seen";
            break;
        case News::lockerExits:
            ASSERT_TRUE(locker.unlock());
            ASSERT_TRUE(processUntil([&] { return covers->covers().empty(); })) << "the locker's end was not seen";
            break;
        case News::personResumes:
            events->userPresent();
            break;
        case News::timePasses:
            for (auto passed = std::chrono::milliseconds(0); passed < step.time; passed += period) {
                clock.advance(period);
                QCoreApplication::sendPostedEvents();
                check(i + 1, step.pausedAfter);
            }
            continue;
        }
        ASSERT_TRUE(marker.settle());
        check(i + 1, step.pausedAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SessionNews,
    ::testing::Values(
        SessionOrder {.name = "lockedThenLeftThenBackStillLocked",
            .steps = {{News::lockerLocked, true}, {News::anotherInFront, true}, {News::backInFront, true},
                {News::lockerUnlocked, false}}},
        // Asked to lock with no locker listening (the idle or lid action on a
        // desktop without one): the lock ends after its wait.
        SessionOrder {.name = "noLockerListens",
            .steps = {{News::lockAsked, true}, passes(confirmation - period, true), passes(period, false),
                passes(std::chrono::seconds(30), false)}},
        // A locker that covers the screen, takes the keyboard and the
        // pointer, and exits once the password is typed, telling nobody.
        SessionOrder {.name = "lockerWindowThatExits",
            .steps = {{News::lockAsked, true}, passes(std::chrono::seconds(1), true), {News::lockerMaps, true},
                passes(std::chrono::seconds(30), true), {News::lockerExits, false},
                passes(std::chrono::seconds(10), false)}},
        // A greeter on another terminal: the session goes behind it and
        // comes back unlocked.
        SessionOrder {.name = "greeterOnAnotherTerminal",
            .steps = {{News::lockAsked, true}, {News::anotherInFront, true}, passes(std::chrono::seconds(30), true),
                {News::backInFront, false}, passes(std::chrono::seconds(10), false)}},
        // Lockers that report keep the lock until they report the unlock, or
        // answer with Unlock.
        SessionOrder {.name = "lockerThatReports",
            .steps = {{News::lockAsked, true}, {News::lockerLocked, true}, passes(std::chrono::seconds(30), true),
                {News::unlockAsked, true}, passes(std::chrono::seconds(10), true), {News::lockerUnlocked, false}}},
        SessionOrder {.name = "lockerThatAnswersUnlock",
            .steps = {{News::lockAsked, true}, passes(std::chrono::seconds(2), true), {News::unlockAsked, false},
                passes(std::chrono::seconds(10), false)}},
        SessionOrder {.name = "bareUnlockRequestKeepsTheLock",
            .steps = {{News::lockerLocked, true}, {News::unlockAsked, true}, {News::lockerUnlocked, false}}},
        // The person plays the stage while the lock waits for a sign: they
        // see the desktop. A lock that shows is not theirs to end.
        SessionOrder {.name = "personResumesBeforeTheWaitEnds",
            .steps = {{News::lockAsked, true}, passes(std::chrono::seconds(1), true), {News::personResumes, false},
                passes(std::chrono::seconds(10), false)}},
        SessionOrder {.name = "personCannotEndALockThatShows",
            .steps = {{News::lockAsked, true}, {News::lockerMaps, true}, {News::personResumes, true},
                passes(std::chrono::seconds(10), true), {News::lockerExits, false}}},
        SessionOrder {.name = "requestsWhileAnotherSessionIsInFront",
            .steps = {{News::lockAsked, true}, {News::unlockAsked, false}, {News::lockAsked, true},
                {News::anotherInFront, true}, {News::unlockAsked, true}, {News::backInFront, false}}},
        SessionOrder {.name = "screenSaverOverALockedSession",
            .steps = {{News::lockerLocked, true}, {News::saverShows, true}, {News::lockerUnlocked, true},
                {News::saverGone, false}}},
        SessionOrder {.name = "startsLocked",
            .startsLocked = true,
            .pausedAtStart = true,
            .steps = {{News::unlockAsked, true}, {News::backInFront, true}, {News::lockerUnlocked, false}}},
        SessionOrder {.name = "startsBehindAnotherSession",
            .startsInFront = false,
            .pausedAtStart = true,
            .steps = {{News::backInFront, false}, {News::anotherInFront, true}}},
        SessionOrder {.name = "startsBehindAScreenSaver",
            .saverShowsAtStart = true,
            .pausedAtStart = true,
            .steps = {{News::saverShows, true}, {News::saverGone, false}}},
        SessionOrder {.name = "startsAwake", .steps = {{News::lockerUnlocked, false}, {News::backInFront, false},
                                                 {News::saverGone, false}, {News::lockAsked, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar

#include "system-events-display-test.moc"
