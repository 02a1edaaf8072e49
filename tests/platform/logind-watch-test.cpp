// The login manager's news reaching the watch: a stand-in login manager on the
// test session's own bus answers the session lookup and sends the signals
// logind sends on sleep, wake, lock, unlock and session switches.
#include "platform/logind-watch.h"

#include "tests/platform/bus-stand-in.h"
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <vector>

namespace pellowmar {
namespace {

using test::BusStandIn;
using test::FakeLogin;

// Every Lock, Unlock and PropertiesChanged the watch must heed goes to this path, and
// watch.sessionPath() must equal it once the lookup is answered.
const QString sessionPath = FakeLogin::sessionPath;

// Pumps the event loop in slices of at most 20 ms until ready() holds, with ten seconds given to
// eventually as the limit. D-Bus replies and signals reach the watch only while events run, so
// every wait in this file goes through here.
bool processUntil(const std::function<bool()>& ready)
{
    return test::eventually(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return ready();
        },
        std::chrono::seconds(10));
}

TEST(LogindWatch, turnsSleepLockAndSessionSwitchesIntoItsSignals)
{
    BusStandIn standIn(QStringLiteral("fake-login"));
    QDBusConnection& manager = standIn.bus;
    ASSERT_TRUE(manager.isConnected()) << "no session bus: run under the test X session";
    FakeLogin login;
    ASSERT_TRUE(login.offerOn(manager));

    LogindWatch watch(QDBusConnection::sessionBus());
    std::vector<std::string> heard;
    QObject::connect(&watch, &LogindWatch::aboutToSleep, [&] { heard.push_back("sleep"); });
    QObject::connect(&watch, &LogindWatch::woke, [&] { heard.push_back("wake"); });
    QObject::connect(&watch, &LogindWatch::lockAsked, [&] { heard.push_back("lock asked"); });
    QObject::connect(&watch, &LogindWatch::unlockAsked, [&] { heard.push_back("unlock asked"); });
    QObject::connect(&watch, &LogindWatch::lockerReportChanged,
        [&](bool locked) { heard.push_back(locked ? "locked" : "unlocked"); });
    QObject::connect(
        &watch, &LogindWatch::frontChanged, [&](bool inFront) { heard.push_back(inFront ? "front" : "behind"); });
    bool ready = false;
    QObject::connect(&watch, &LogindWatch::ready, [&] { ready = true; });
    // Nothing is sent until ready fires, so the watch already holds the session path that the
    // session signals are matched against.
    ASSERT_TRUE(processUntil([&] { return ready; }));
    EXPECT_EQ(login.lookups, 1);
    EXPECT_EQ(watch.sessionPath(), sessionPath);

    // ASSERT_TRUE inside this lambda can only end the lambda. A failed send lets the test run on
    // to the final comparison, where the missing entries show.
    const auto send = [&](const QString& path, const QString& interface, const QString& member, QVariantList arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, member);
        signal.setArguments(arguments);
        ASSERT_TRUE(manager.send(signal));
    };
    const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    // PrepareForSleep with true becomes "sleep" and with false "wake"; both go to the manager's
    // path, not the session's.
    send(QStringLiteral("/org/freedesktop/login1"), managerInterface, QStringLiteral("PrepareForSleep"), {true});
    send(QStringLiteral("/org/freedesktop/login1"), managerInterface, QStringLiteral("PrepareForSleep"), {false});
    // Asked to lock and to unlock, twice: each request is news.
    send(sessionPath, sessionInterface, QStringLiteral("Lock"), {});
    // A second Lock is reported again: requests are not merged, unlike the LockedHint reports
    // further down.
    send(sessionPath, sessionInterface, QStringLiteral("Lock"), {});
    send(sessionPath, sessionInterface, QStringLiteral("Unlock"), {});
    // Another user's session in front, then this one again; other properties
    // and other interfaces are no news.
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {sessionInterface, QVariantMap {{QStringLiteral("Active"), false}}, QStringList {}});
    // An IdleHint change on the session interface adds nothing to heard. The next send, an Active
    // change under another interface, adds nothing either.
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {sessionInterface, QVariantMap {{QStringLiteral("IdleHint"), true}}, QStringList {}});
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {QStringLiteral("org.example.Other"), QVariantMap {{QStringLiteral("Active"), false}}, QStringList {}});
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {sessionInterface, QVariantMap {{QStringLiteral("Active"), true}}, QStringList {}});
    // The screen locker reports the screens locked (twice, which is news
    // once), and unlocked by the user.
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {sessionInterface, QVariantMap {{QStringLiteral("LockedHint"), true}}, QStringList {}});
    // A repeated LockedHint true gives no second "locked"; only a change of the hint is reported.
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {sessionInterface, QVariantMap {{QStringLiteral("LockedHint"), true}}, QStringList {}});
    send(sessionPath, properties, QStringLiteral("PropertiesChanged"),
        {sessionInterface, QVariantMap {{QStringLiteral("LockedHint"), false}}, QStringList {}});
    // Another session's lock is not ours.
    send(QStringLiteral("/org/freedesktop/login1/session/c8"), sessionInterface, QStringLiteral("Lock"), {});

    // Thirteen signals give nine entries: sleep and wake, three requests, two Active changes and
    // two LockedHint changes. The IdleHint, the foreign interface, the repeat and the other
    // session's Lock leave no trace.
    const std::vector<std::string> expected {"sleep", "wake", "lock asked", "lock asked", "unlock asked", "behind",
        "front", "locked", "unlocked"};
    EXPECT_TRUE(processUntil([&] { return heard.size() >= expected.size(); }));
    // Once the count is reached, another 200 ms of events lets any stray extra signal land, so the
    // equality also proves nothing more was emitted.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(heard, expected);
}

TEST(LogindWatch, withoutALoginManagerStaysSilent)
{
    // This test builds its own QCoreApplication. Qt needs argc and argv to stay valid for as long
    // as the application lives, hence the static storage.
    int argc = 1;
    static char name[] = "logind-watch-test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // A bus address with no socket behind it, so the connection never connects. ready must still
    // fire, and sessionPath() must stay empty.
    LogindWatch watch(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("none")));
    bool ready = false;
    QObject::connect(&watch, &LogindWatch::ready, [&] { ready = true; });
    EXPECT_TRUE(processUntil([&] { return ready; }));
    EXPECT_TRUE(watch.sessionPath().isEmpty());
}

} // namespace
} // namespace pellowmar
