/*
 * Qt implementations of quitting the app and of starting a replacement process that is given this
 * process's id.
 */
#include "platform/app-process-control.h"

#include <QCoreApplication>
#include <QProcess>

namespace pellowmar {

void QtAppProcessControl::requestQuit() { QCoreApplication::quit(); }

bool QtAppProcessControl::relaunch(const QString& program)
{
    return QProcess::startDetached(program,
        { QStringLiteral("--relaunch-after-process"), QString::number(QCoreApplication::applicationPid()) });
}

} // namespace pellowmar
