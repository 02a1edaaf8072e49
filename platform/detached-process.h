#pragma once
#include <QString>
#include <QStringList>

namespace pellowmar {

// Starts `program` (looked up in PATH) with `arguments` and lets it run on its
// own; the process is reaped when it ends. False when it could not be started.
//
// Unlike QProcess::startDetached, which forks, this starts the child without
// copying the app's address space: a fork of a running app copies its page
// tables and makes every page copy-on-write, which stalls all of its threads
// for tens of milliseconds (the content downloads of a first launch among
// them).
bool startDetachedProcess(const QString& program, const QStringList& arguments);

} // namespace pellowmar
