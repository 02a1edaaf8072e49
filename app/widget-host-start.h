#pragma once
// The app needs the session's widget host (it shows the widgets the app
// finds); when none answers on the host's control socket, the app starts one.
// The host is also the desktop's widget gallery, which the app opens for the
// person placing the widgets.

#include <QByteArray>
#include <QLocalSocket>

#include <chrono>
#include <functional>

namespace pellowmar {

// How long a host that was just started may take to listen on its socket,
// and then to show its widgets. A host starting with the session, or on a
// machine busy with other work, can take more than ten seconds to load its
// extension and listen, and as long again to draw its widgets' pictures.
inline constexpr std::chrono::seconds widgetHostStartTime {30};

// Checks the control socket without waiting on the main thread; when no host
// answers, starts the first candidate that exists, detached. Nothing is
// reported: a desktop without widgets is the locate flow's to explain.
//
// A host the app started is not started again while it comes up (until it
// answers, for at most `widgetHostStartTime`, as long as its process lives):
// the launch asks for a host from several places at once (the delegate, the
// launch's locate, the window list), and each would otherwise start one
// before the first listens.
void startWidgetHostIfNeeded();

// Whether a host this app started is still bringing its widgets up: started
// less than `widgetHostStartTime` ago, its process alive, and it has not said
// that every widget shows. Widgets missing from the screen meanwhile are
// coming, not missing.
bool widgetHostComingUp();
// The host answered the app, and said whether every widget it holds shows.
void widgetHostAnswered(bool showedWidgets);

// Writes one request line (JSON and a newline) to the host's control socket
// and leaves without waiting for the reply, returning at once. `notReached`
// hears why when no host took the line.
void sendToWidgetHost(QByteArray line, std::function<void(QLocalSocket::LocalSocketError)> notReached = {});

// Asks the host to show its widget gallery, for an arrangement of `rows` by
// `columns` widgets; when no host answers, starts one and asks it once it
// listens. Returns at once; a host that never comes is only logged, as the
// placement page stays as it was.
void openWidgetGallery(int rows, int columns);

} // namespace pellowmar
