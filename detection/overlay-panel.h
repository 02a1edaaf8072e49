#pragma once
// The panel laid over the grid of widgets in which the stage plays:
// transparent, click-through, never focused, on every desktop, above the
// widget host's windows and below the user's normal windows. The model keeps
// one for its whole life; the desktop's panel and the tests' fake sit behind
// this.
#include "base/geometry.h"

#include <functional>

namespace pellowmar {

class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;
    // Global screen points, y down: the union of the widget frames.
    virtual void setFrame(const Rect& frame) = 0;
    virtual Rect frame() const = 0;
    // Shows the panel whichever application is active, and stacks it just
    // above the widget host's windows.
    virtual void orderFront() = 0;
    // Hides it; the stage in it stops drawing.
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;

    // Whether the panel hid itself because the stage could not be drawn over
    // the widgets without covering them: its way to the screen failed where
    // the desktop does not blend the panel over what lies below. Showing it
    // again (ordered front, or laid anew while ordered front) tries a new
    // way, which clears this; so does a desktop that starts blending it.
    virtual bool drawingFailed() const = 0;
    // `changed` runs from the event loop, never inside a call to the panel,
    // after `drawingFailed` changed by itself: the drawing failed, or the
    // desktop started blending the hidden panel.
    virtual void setDrawingFailedChanged(std::function<void()> changed) = 0;
};

} // namespace pellowmar
