#pragma once
// The production table of system services on the X11 desktop.
#include "model/system-services.h"

#include <functional>

class QWindow;

namespace pellowmar {

// Built on first use; its operations keep no state of their own beyond the
// window-server connection they share. `terminate` is what quits the app the
// normal way. `ownWindow` is the app's main window, when it has one: shown,
// it hides the widgets under it from the moment it is shown, before the
// window manager has put it in the window list. Called on the main thread of
// a running QGuiApplication.
SystemServices liveSystemServices(std::function<void()> terminate, std::function<QWindow*()> ownWindow = {});

// The desktop's setting that asks for less animation, where one is readable
// (GNOME's interface settings); false when none is. It is asked of another
// process (up to a second), so never on the main thread: the model reads it
// on a worker.
bool desktopReducesMotion();

// Starts reading that setting on a thread of its own, so that the model's
// start, which needs it on the main thread, finds it read. Call early in the
// launch; the live services' first reading takes this one.
void readDesktopMotionAhead();

} // namespace pellowmar
