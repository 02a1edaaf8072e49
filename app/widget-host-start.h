#pragma once
// The app needs the session's widget host (it shows the widgets the app
// finds); when none answers on the host's control socket, the app starts one.

namespace pellowmar {

// Checks the control socket without waiting on the main thread; when no host
// answers, starts the first candidate that exists, detached. Nothing is
// reported: a desktop without widgets is the locate flow's to explain.
void startWidgetHostIfNeeded();

} // namespace pellowmar
