#include "platform/qt-window-sync.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace pellowmar {

void syncQtWindowRequests()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    // A round trip: its answer comes after everything sent before it.
    xcb_connection_t* qt = x11->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
}

} // namespace pellowmar
