// A person changes the interface language in the settings and confirms the
// restart, with the performer playing over nine placed widgets. The old
// process ends cleanly (status 0, not an abort in its teardown), and the new
// one, started in the new language, comes up as a normal start would: in that
// language, and playing over the same widgets, which did not move.
#include "tests/app/app-user.h"
#include "tests/app/desktop-journey.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <fstream>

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

// Running: neither gone nor a zombie waiting for whoever adopted it.
bool processRuns(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto state = line.rfind(')');
    return state != std::string::npos && state + 2 < line.size() && line[state + 2] != 'Z';
}

class LanguageRestart : public test::DesktopJourney { };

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

    ::kill(*next, SIGTERM);
    EXPECT_TRUE(test::runUntil([&] { return !processRuns(*next); }, 20s)) << "the new process did not quit";
}

} // namespace
} // namespace pellowmar
