#pragma once
// A person's session for tests that run the app as its own program: HOME and
// the XDG folders in a temporary folder, for every program started through
// `programs`. Other sessions on the machine may run the app at the same time;
// this one finds only its own processes, by the runtime folder they were
// started with.
#include "tests/support/child-processes.h"
#include "tests/support/temp-dir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

class QProcess;

namespace pellowmar::test {

class AppUser {
public:
    AppUser();
    // Ends the widget host the app started for this user.
    ~AppUser();
    AppUser(const AppUser&) = delete;
    AppUser& operator=(const AppUser&) = delete;

    QString runtime() const;
    // The running processes of `program` started in this session.
    std::vector<pid_t> processesOf(const std::filesystem::path& program) const;
    // The user's group container, as the app finds it in this session.
    std::filesystem::path container() const;

    // Starts the app with `arguments` and reads its error output until `done`
    // holds for what it said so far, the app ends or `bound` has passed;
    // answers what it said.
    QByteArray startUntil(QProcess*& app, const std::function<bool(const QByteArray& said)>& done,
        std::chrono::seconds bound, const QStringList& arguments = {});
    // Sends SIGTERM and expects the app to end through its quit path, with
    // status 0.
    static void expectEndsBySigterm(QProcess& app);

    TempDir home;
    ChildProcesses programs {QStringLiteral(PELLOWMAR_APP)};
};

// The titles of the windows process `pid` shows on the test's X server now.
QStringList windowTitles(pid_t pid);

} // namespace pellowmar::test
