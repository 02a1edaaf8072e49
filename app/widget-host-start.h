#pragma once
// The app needs the session's widget host (it shows the widgets the app
// finds); when none answers on the host's control socket, the app starts one.
// The host is also the desktop's widget gallery, which the app opens for the
// person placing the widgets.

#include "base/async-cancellation.h"
#include "base/json.h"

#include <QCoro/QCoroTask>

#include <chrono>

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

// Delivers one request to the host (deliverRequest: sent again when the host
// refuses it, does not answer or is not there yet, starting one when none
// listens) and answers the host's answer; throws WidgetCenterError when it
// was never taken, CancelledError once `token` is cancelled. The request is
// written through to the host as soon as the connection is made (at once,
// where a host listens), whatever the caller does next.
QCoro::Task<Json> deliverToWidgetHost(Json request, CancellationToken token);

// Asks the host to reload every widget's timeline; ends once the host took
// the request. Throws as deliverToWidgetHost.
QCoro::Task<> reloadWidgetHost(CancellationToken token);

// Asks the host to show its widget gallery, for an arrangement of `rows` by
// `columns` widgets, starting one when none answers. Returns at once; a host
// that never takes the request is only logged, as the placement page stays
// as it was.
void openWidgetGallery(int rows, int columns);

} // namespace pellowmar
