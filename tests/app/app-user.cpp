/*
 * Builds and queries a test user's session. The constructor makes the XDG folders in the temporary
 * home and puts them in the environment of every program started through programs; processesOf
 * then finds this session's processes by their XDG_RUNTIME_DIR, and the destructor uses it to end
 * widget hosts. startUntil and expectEndsBySigterm drive one app process, and windowTitles asks
 * xdotool for a process's visible windows.
 */
#include "tests/app/app-user.h"

#include "store/shared-store.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace pellowmar::test {

AppUser::AppUser()
{
    for (const char* name : {"data", "config", "cache", "runtime"})
        std::filesystem::create_directories(home / name);
    // The runtime folder is made owner-only, as an XDG runtime folder is expected to be.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const std::pair<const char*, std::filesystem::path> folders[] = {{"HOME", home.path()},
        {"XDG_DATA_HOME", home / "data"}, {"XDG_CONFIG_HOME", home / "config"}, {"XDG_CACHE_HOME", home / "cache"},
        {"XDG_RUNTIME_DIR", home / "runtime"}};
    for (const auto& [name, path] : folders)
        programs.environment.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
}

AppUser::~AppUser()
{
    // Only hosts whose environment carries this user's runtime folder are signalled, so hosts of
    // other sessions keep running.
    for (const pid_t host : processesOf(PELLOWMAR_WIDGET_HOST))
        ::kill(host, SIGTERM);
}

QString AppUser::runtime() const
{
    return QString::fromStdString((home / "runtime").string());
}

std::vector<pid_t> AppUser::processesOf(const std::filesystem::path& program) const
{
    // The whole entry as /proc/<pid>/environ holds it; contains compares whole entries after the
    // split, so a longer path sharing this prefix does not match.
    const QByteArray mine = "XDG_RUNTIME_DIR=" + runtime().toLocal8Bit();
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names under /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that cannot be read or has exited gives an error and an empty path, which
        // never equals program, so it is skipped.
        if (std::filesystem::read_symlink(entry.path() / "exe", error) != program)
            continue;
        QFile environ(QString::fromStdString((entry.path() / "environ").string()));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(mine))
            continue;
        found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

std::filesystem::path AppUser::container() const
{
    return home / "data" / std::string(SharedStore::appGroupIdentifier());
}

QByteArray AppUser::startUntil(QProcess*& app, const std::function<bool(const QByteArray& said)>& done,
    std::chrono::seconds bound, const QStringList& arguments)
{
    app = &programs.start(arguments);
    QByteArray said;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Waits in 100 ms steps so done is checked again even when nothing is written; what was read
    // so far is returned, possibly partial.
    while (!done(said) && app->state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline) {
        app->waitForReadyRead(100);
        said += app->readAllStandardError();
    }
    return said;
}

void AppUser::expectEndsBySigterm(QProcess& app)
{
    ::kill(pid_t(app.processId()), SIGTERM);
    // A normal exit with code 0 shows the app handled SIGTERM and quit itself; death by the
    // default signal action would report a crash exit.
    ASSERT_TRUE(app.waitForFinished(20000)) << "SIGTERM did not end the app";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal";
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
}

QStringList windowTitles(pid_t pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(10000);
    QStringList titles;
    // Each output line is a window id; the empty line after the last newline is skipped.
    for (const QByteArray& window : search.readAllStandardOutput().split('\n')) {
        if (window.isEmpty())
            continue;
        QProcess name;
        name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::fromLatin1(window)});
        name.waitForFinished(10000);
        titles.append(QString::fromUtf8(name.readAllStandardOutput()).trimmed());
    }
    return titles;
}

} // namespace pellowmar::test
