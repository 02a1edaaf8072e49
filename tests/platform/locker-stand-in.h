#pragma once
// The locker stand-in program (locker-stand-in.cpp) in a test's hands: a
// separate X client that covers the screen, takes the keyboard and the
// pointer, and exits without telling anybody. The test's event loop keeps
// running while it waits for the program.
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QProcess>

namespace pellowmar::test {

class LockerStandIn {
public:
    explicit LockerStandIn(const QString& program) { process_.setProgram(program); }
    ~LockerStandIn()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Starts the program and waits until it is connected to the display,
    // ready to lock at once.
    bool start()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        return waitForLine("ready");
    }

    // Maps the window and takes the keyboard and the pointer; true once both
    // are held.
    bool lock()
    {
        process_.write("go\n");
        return waitForLine("locked");
    }

    // The person typed the password: the program exits.
    bool unlock()
    {
        process_.write("exit\n");
        return eventually([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return process_.state() == QProcess::NotRunning;
        }) && process_.exitStatus() == QProcess::NormalExit
            && process_.exitCode() == 0;
    }

private:
    // False when the program ended without writing it.
    bool waitForLine(const QByteArray& line)
    {
        bool seen = false;
        eventually([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (!seen && process_.canReadLine())
                seen = process_.readLine().trimmed() == line;
            return seen || process_.state() == QProcess::NotRunning;
        });
        return seen;
    }

    QProcess process_;
};

} // namespace pellowmar::test
