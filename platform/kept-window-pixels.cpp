#include "platform/kept-window-pixels.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace pellowmar {

void keepPixelsWhileShown(QWindow& window)
{
    // The offscreen platform may answer the X11 interface too, without a
    // connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // While it is mapped is all that is asked: an unmapped window is painted
    // afresh when it is shown anyway.
    const std::uint32_t keep = XCB_BACKING_STORE_WHEN_MAPPED;
    xcb_change_window_attributes(connection, xcb_window_t(window.winId()), XCB_CW_BACKING_STORE, &keep);
    xcb_flush(connection);
}

} // namespace pellowmar
