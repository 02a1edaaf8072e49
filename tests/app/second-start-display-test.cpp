// The program started while it already runs, as the desktop starts it for a
// widget's link or a second click on its icon: the new process hands over and
// ends at once, and when the running app does not take the links, it says so
// and still ends, never as a second app.
#include "app/single-instance.h"
#include "platform/window-system.h"
#include "platform/x11-window-system.h"
#include "tests/app/scripted-instance.h"
#include "tests/support/child-processes.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>

#include <csignal>
#include <filesystem>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// The processes running `program`, found by their executable.
std::vector<pid_t> processesOf(const std::filesystem::path& program, const std::string& withEnvironment = {})
{
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (std::filesystem::read_symlink(entry.path() / "exe", error) != program)
            continue;
        QFile environ(QString::fromStdString((entry.path() / "environ").string()));
        if (!withEnvironment.empty()
            && (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(QByteArray::fromStdString(withEnvironment))))
            continue;
        found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

class SecondStart : public testing::Test {
protected:
    SecondStart()
    {
        for (const char* name : {"data", "config", "cache", "runtime"})
            std::filesystem::create_directories(home / name);
        std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
        const std::pair<const char*, std::filesystem::path> folders[] = {{"HOME", home.path()},
            {"XDG_DATA_HOME", home / "data"}, {"XDG_CONFIG_HOME", home / "config"}, {"XDG_CACHE_HOME", home / "cache"},
            {"XDG_RUNTIME_DIR", home / "runtime"}};
        for (const auto& [name, path] : folders)
            programs.environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        // Nothing answers there: the first start stays on its download screen.
        programs.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QStringLiteral("http://127.0.0.1:9/"));
    }

    ~SecondStart() override
    {
        // The widget host the running app started for this user goes too.
        const std::string runtime = "XDG_RUNTIME_DIR=" + (home / "runtime").string();
        for (const pid_t host : processesOf(PELLOWMAR_WIDGET_HOST, runtime))
            ::kill(host, SIGTERM);
    }

    QString runtime() const { return QString::fromStdString((home / "runtime").string()); }

    test::TempDir home;
    test::ChildProcesses programs {QStringLiteral(PELLOWMAR_APP)};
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

TEST_F(SecondStart, ARunningAppThatTakesNoLinksGetsNoSecondApp)
{
    // The running app: this test holds the lock, and its socket never answers.
    const SingleInstance instance(runtime());
    QLockFile lock(instance.lockPath());
    ASSERT_TRUE(lock.tryLock(0));
    test::ScriptedInstance silent(instance.socketPath(), {test::ScriptedInstance::Answer::silence});

    QProcess& later = programs.start({QStringLiteral("--ui-language"), QStringLiteral("en"), QStringLiteral("pellowmar://slot/1")});
    const auto windows = openX11WindowSystem();
    std::vector<WindowInfo> shown;
    ASSERT_TRUE(test::eventually([&] {
        shown.clear();
        for (const WindowInfo& window : windows->windows())
            if (window.ownerPID && *window.ownerPID == later.processId() && window.bounds)
                shown.push_back(window);
        return !shown.empty();
    }, 20s)) << "no alert";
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

} // namespace
} // namespace pellowmar
