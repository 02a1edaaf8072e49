// The program started while it already runs, as the desktop starts it for a
// widget's link or a second click on its icon: the new process hands over and
// ends at once, and when the running app does not take the links, it says so
// and still ends, never as a second app.
#include "app/single-instance.h"
#include "platform/window-system.h"
#include "platform/x11-window-system.h"
#include "tests/app/app-user.h"
#include "tests/app/scripted-instance.h"
#include "tests/support/private-bus.h"
#include "tests/support/temp-dir.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// A secret service that takes every call and answers none, as a keyring
// daemon does while its unlock prompt waits for a person who is not there.
class SilentSecretService : public QDBusVirtualObject {
public:
    explicit SilentSecretService(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("silent-secrets")))
    {
        serving_ = connection_.isConnected()
            && connection_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath)
            && connection_.registerService(QStringLiteral("org.freedesktop.secrets"));
    }
    ~SilentSecretService() override
    {
        connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-secrets"));
    }

    bool serving() const { return serving_; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++calls_;
        return true; // taken, and never answered
    }
    QString introspect(const QString&) const override { return {}; }
    int calls() const { return calls_.load(); }

private:
    QDBusConnection connection_;
    bool serving_ = false;
    std::atomic<int> calls_ {0};
};

// The app's main window: a window of the process, 760 points wide.
std::optional<WindowInfo> mainWindowOf(const WindowSystem& windows, qint64 process)
{
    for (const WindowInfo& window : windows.windows())
        if (window.ownerPID && *window.ownerPID == process && window.bounds && window.bounds->size.width == 760)
            return window;
    return std::nullopt;
}

// Whether the window manager holds the window iconified.
bool iconified(std::uint32_t window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().contains("Iconic");
}

class SecondStart : public testing::Test, protected test::AppUser {
protected:
    SecondStart()
    {
        // Nothing answers there: the first start stays on its download screen.
        programs.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QStringLiteral("http://127.0.0.1:9/"));
    }
};

TEST_F(SecondStart, HandsOverAndEndsAtOnceWhileTheAppRuns)
{
    QProcess& running = programs.start({});
    const SingleInstance instance(runtime());
    // Started: its window is up.
    const auto windows = openX11WindowSystem();
    ASSERT_TRUE(test::eventually([&] {
        for (const WindowInfo& window : windows->windows())
            if (window.ownerPID && *window.ownerPID == running.processId() && window.bounds
                && window.bounds->size.width == 760)
                return QFile::exists(instance.socketPath());
        return false;
    }, 30s)) << running.readAllStandardError().toStdString();

    for (const QStringList& arguments : {QStringList {QStringLiteral("pellowmar://slot/1")}, QStringList {}}) {
        QElapsedTimer clock;
        clock.start();
        const auto outcome = programs.run(arguments);
        const qint64 elapsed = clock.elapsed();
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        std::printf("pellowmar %s returned in %lld ms\n", qPrintable(arguments.join(' ')), elapsed);
        EXPECT_LT(elapsed, 3000);
    }
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_EQ(processesOf(PELLOWMAR_APP), std::vector<pid_t> {pid_t(running.processId())})
        << "a later start left a process";
}

TEST_F(SecondStart, IsAnsweredAtOnceWhileTheKeyringWaitsForAnUnlockNobodyGives)
{
    const test::TempDir busFolder;
    test::PrivateBus bus(busFolder);
    ASSERT_TRUE(bus.ready()) << "no private bus";
    SilentSecretService secrets(bus.address());
    ASSERT_TRUE(secrets.serving());
    programs.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    QProcess& running = programs.start({});
    const SingleInstance instance(runtime());
    const auto windows = openX11WindowSystem();
    std::optional<WindowInfo> window;
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        window = mainWindowOf(*windows, running.processId());
        return window && QFile::exists(instance.socketPath()) && secrets.calls() > 0;
    }, 30s)) << "no window, or the keyring was never asked: " << running.readAllStandardError().toStdString();

    // The window out of sight, as after a click elsewhere; a widget's link and
    // a click on the launcher while the keyring still has not answered.
    // (The launch shows its window once more as it settles: minimized until it
    // stays so.)
    const auto minimizedForASecond = [&] {
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(window->windowID)});
        if (!iconified(window->windowID))
            return false;
        std::this_thread::sleep_for(1s);
        return iconified(window->windowID);
    };
    ASSERT_TRUE(test::eventually(minimizedForASecond, 20s)) << "the window does not stay minimized";
    for (const QStringList& arguments : {QStringList {QStringLiteral("pellowmar://slot/1")}, QStringList {}}) {
        QElapsedTimer clock;
        clock.start();
        const auto outcome = programs.run(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        EXPECT_LT(clock.elapsed(), 3000) << arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(test::eventually([&] { return !iconified(window->windowID); }, 10s))
        << "the second start's request to show the window was not acted on";
    QProcess::execute(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral(PELLOWMAR_KEYRING_SCREENSHOT)});
    QCoreApplication::processEvents();
    EXPECT_GT(secrets.calls(), 0);
    EXPECT_EQ(processesOf(PELLOWMAR_APP), std::vector<pid_t> {pid_t(running.processId())});

    // The keyring's silence does not hold the quit either.
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(running.waitForFinished(10000)) << "the app did not end";
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);
}

// The running app: this test holds the lock, and its socket never answers.
class SecondStartOnASilentApp : public SecondStart {
protected:
    // Starts the program with a link and returns once its alert shows.
    QProcess& startUntilItsAlertShows()
    {
        EXPECT_TRUE(lock.tryLock(0));
        QProcess& later = programs.start(
            {QStringLiteral("--ui-language"), QStringLiteral("en"), QStringLiteral("pellowmar://slot/1")});
        const auto windows = openX11WindowSystem();
        EXPECT_TRUE(test::eventually([&] {
            shown.clear();
            for (const WindowInfo& window : windows->windows())
                if (window.ownerPID && *window.ownerPID == later.processId() && window.bounds)
                    shown.push_back(window);
            return !shown.empty();
        }, 20s)) << "no alert";
        return later;
    }

    const SingleInstance instance {runtime()};
    QLockFile lock {instance.lockPath()};
    test::ScriptedInstance silent {instance.socketPath(), {test::ScriptedInstance::Answer::silence}};
    std::vector<WindowInfo> shown;
};

TEST_F(SecondStartOnASilentApp, GetsNoSecondAppAndSaysSo)
{
    QProcess& later = startUntilItsAlertShows();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(silent.connections(), 2) << "tried once more, then no more";
    for (const WindowInfo& window : shown)
        EXPECT_FALSE(window.bounds->size.width == 760 && window.bounds->size.height == 640) << "a main window opened";
    QProcess::execute(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral(PELLOWMAR_SCREENSHOT)});

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
        QString::number(shown.front().windowID), QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(later.waitForFinished(10000)) << "the alert did not close";
    EXPECT_EQ(later.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(later.readAllStandardError())
                    .contains(QStringLiteral("pellowmar is already running but isn't responding.")));
}

// Ctrl+C in the terminal that started it, or a logout, while its alert is
// open: the alert goes with the process, which ends by itself with the status
// of its failed start, not by the signal.
TEST_F(SecondStartOnASilentApp, AQuitSignalClosesItsAlert)
{
    QProcess& later = startUntilItsAlertShows();
    ASSERT_FALSE(shown.empty());
    ::kill(pid_t(later.processId()), SIGINT);
    ASSERT_TRUE(later.waitForFinished(10000)) << "the alert kept the process";
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit) << "ended by the signal";
    EXPECT_EQ(later.exitCode(), 1);
}

} // namespace
} // namespace pellowmar
