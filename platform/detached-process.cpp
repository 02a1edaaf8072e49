/*
 * Spawns a program with posix_spawnp and this process's environment. A detached thread then waits
 * on the child, so that it is reaped when it ends.
 */
#include "platform/detached-process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace pellowmar {

bool startDetachedProcess(const QString& program, const QStringList& arguments)
{
    // argv points into these strings, so `texts` must outlive the spawn call and must not grow
    // after argv is built.
    std::vector<std::string> texts {program.toStdString()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // The child starts with no signal blocked and SIGPIPE at its default,
    // whatever this process set for its own threads.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // The null file-actions argument means the child inherits this process's open descriptors.
    const int error = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;
    // The thread captures only the pid. waitpid is retried when a signal interrupts it, and any
    // other failure ends the thread.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace pellowmar
