/*
 * Starts a program as child processes under a test-chosen environment and owns each QProcess until
 * the object is destroyed, then kills and reaps them. run() starts the program and waits for it to
 * end, while start() returns as soon as it is running.
 */
#include "tests/support/child-processes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pellowmar::test {

ChildProcesses::ChildProcesses(QString program)
    : program_(std::move(program))
{
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "pellowmar-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
}

ChildProcesses::~ChildProcesses()
{
    for (auto& process : processes_) {
        // Each child is killed and then given up to 5 seconds to be reaped.
        process->kill();
        process->waitForFinished(5000);
    }
}

QProcess& ChildProcesses::start(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(program_, arguments);
    // A failed start is recorded as a test failure, but the process is still kept and returned.
    EXPECT_TRUE(process->waitForStarted(10000)) << program_.toStdString();
    processes_.push_back(std::move(process));
    return *processes_.back();
}

ChildProcesses::Outcome ChildProcesses::run(const QStringList& arguments)
{
    QProcess& process = start(arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << program_.toStdString() << ' ' << arguments.join(' ').toStdString();
    // A timeout or a crash both report a status of -1.
    const bool normal = finished && process.exitStatus() == QProcess::NormalExit;
    return {normal ? process.exitCode() : -1, QString::fromLocal8Bit(process.readAllStandardOutput()),
        QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace pellowmar::test
