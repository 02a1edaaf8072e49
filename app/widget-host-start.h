#pragma once
// The app needs the session's widget host (it shows the widgets the app
// finds); when none answers on the host's control socket, the app starts one.
#include <QString>
#include <QStringList>

namespace pellowmar {

// Where the host program is looked for: next to the app, then in the build
// tree the app came from.
QStringList widgetHostCandidates();

// Checks the control socket without waiting on the main thread; when no host
// answers, starts the first candidate that exists, detached. Nothing is
// reported: a desktop without widgets is the locate flow's to explain.
void startWidgetHostIfNeeded();

} // namespace pellowmar
