#pragma once
// Runs one program as a person would, with an environment the test shapes.
// Every process still running is killed when the object goes, so a failed test
// leaves nothing behind.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pellowmar::test {

class ChildProcesses {
public:
    struct Outcome {
        int status = -1; // -1 when the program crashed or did not finish
        QString out;
        QString err;
    };

    // Makes sure a QCoreApplication exists, which QProcess needs.
    explicit ChildProcesses(QString program);
    ~ChildProcesses();
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    // Starts the program and returns at once; the process lives as long as
    // this object.
    QProcess& start(const QStringList& arguments);
    // Runs the program to its end.
    Outcome run(const QStringList& arguments);

    // The environment of the processes started from now on; the test's own at
    // first.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

private:
    QString program_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace pellowmar::test
