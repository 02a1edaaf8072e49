/*
 * Lists the frames of the app's own windows from the X window server's list, keeping one
 * connection across calls.
 */
#include "widget-host/app-windows.h"

#include "platform/app-window-class.h"
#include "platform/x11-window-system.h"

#include <QRectF>

#include <memory>

namespace pellowmar {

QList<QRect> appWindowFrames()
{
    // One connection for the host's life, opened when first needed.
    static std::unique_ptr<WindowSystem> windowSystem;
    QList<QRect> frames;
    try {
        // If opening throws, the pointer stays empty and the next call tries again.
        if (!windowSystem)
            windowSystem = openX11WindowSystem();
        for (const WindowInfo& window : windowSystem->windows()) {
            // A window without a layer is compared as layer -1.
            if (window.windowClass != appWindowClass || !window.bounds || window.layer.value_or(-1) < normalWindowLayer)
                continue;
            const Rect& bounds = *window.bounds;
            frames << QRectF(bounds.x(), bounds.y(), bounds.width(), bounds.height()).toAlignedRect();
        }
    } catch (const WindowSystemError& error) {
        // On an error, the frames gathered before it are still returned.
        qWarning("widget host: cannot list the app's windows: %s", error.description().c_str());
    }
    return frames;
}

} // namespace pellowmar
