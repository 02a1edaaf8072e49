#pragma once
// The app needs the session's widget host (it shows the widgets the app
// finds); when none answers on the host's control socket, the app starts one.
// The host is also the desktop's widget gallery, which the app opens for the
// person placing the widgets.

#include <QByteArray>
#include <QLocalSocket>

#include <functional>

namespace pellowmar {

// Checks the control socket without waiting on the main thread; when no host
// answers, starts the first candidate that exists, detached. Nothing is
// reported: a desktop without widgets is the locate flow's to explain.
void startWidgetHostIfNeeded();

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
