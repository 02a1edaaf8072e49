// A person changes the interface language in the settings and confirms the
// restart, with the performer playing over nine placed widgets. The old
// process ends cleanly (status 0, not an abort in its teardown), and the new
// one, started in the new language, comes up as a normal start would: in that
// language, and playing over the same widgets, which did not move; asked to
// quit, it too ends with status 0.
#include "tests/app/app-user.h"
#include "tests/app/desktop-journey.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <fstream>
#include <optional>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// The running program `program` that was started to take over from process
// `previous` (it carries "--relaunch-after-process <previous>").
std::optional<pid_t> relaunchedFrom(const std::filesystem::path& program, qint64 previous)
{
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::canonical(program, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos
            || std::filesystem::read_symlink(entry.path() / "exe", error) != wanted)
            continue;
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        const QList<QByteArray> arguments
            = QByteArray::fromStdString({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()})
                  .split('\0');
        const qsizetype flag = arguments.indexOf("--relaunch-after-process");
        if (flag >= 0 && flag + 1 < arguments.size() && arguments[flag + 1] == QByteArray::number(previous))
            return pid_t(std::stoi(name));
    }
    return std::nullopt;
}

// The status of an adopted process once it has ended.
std::optional<int> endedWith(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return std::nullopt;
    return status;
}

class LanguageRestart : public test::DesktopJourney {
protected:
    // The old process starts the new one detached; this test adopts it, so
    // that it sees how the new one ends.
    void SetUp() override
    {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        test::DesktopJourney::SetUp();
    }
    void TearDown() override
    {
        test::DesktopJourney::TearDown();
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
};

TEST_F(LanguageRestart, TheOldProcessEndsCleanlyAndTheNewOneComesUpInTheNewLanguageAndPlays)
{
    installContent();
    publishNineWidgets();

    QProcess old;
    old.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    old.start(QStringLiteral(PELLOWMAR_RESTARTING_APP), {QStringLiteral(PELLOWMAR_APP), QStringLiteral("日本語")});
    ASSERT_TRUE(old.waitForStarted(10000));
    const qint64 oldProcess = old.processId();
    ASSERT_TRUE(test::runUntil([&] { return old.state() == QProcess::NotRunning; }, 240s))
        << "the old process did not end";
    const QString said = QString::fromUtf8(old.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("playing"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("restarted"))) << said.toStdString();
    EXPECT_EQ(old.exitStatus(), QProcess::NormalExit) << "the old process ended by a signal";
    EXPECT_EQ(old.exitCode(), 0);

    const std::optional<pid_t> next = relaunchedFrom(PELLOWMAR_APP, oldProcess);
    ASSERT_TRUE(next) << "no new process took over";
    // The window comes up titled in Japanese, and the performer plays over
    // the widgets as before the restart.
    EXPECT_TRUE(test::runUntil([&] { return test::windowTitles(*next).contains(QStringLiteral("ペロウマー")); }, 60s))
        << "window titles: " << test::windowTitles(*next).join(u',').toStdString();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 60s)) << "the new process does not play over the widgets";
    shot("restarted");

    // The new process is the program itself: its own quit ends it cleanly
    // too.
    ::kill(*next, SIGTERM);
    std::optional<int> status;
    ASSERT_TRUE(test::runUntil([&] { return (status = endedWith(*next)).has_value(); }, 20s))
        << "the new process did not quit";
    EXPECT_TRUE(WIFEXITED(*status)) << "the new process ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

} // namespace
} // namespace pellowmar
