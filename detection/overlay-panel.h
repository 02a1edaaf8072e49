#pragma once
// The panel laid over the grid of widgets in which the stage plays:
// transparent, click-through, never focused, on every desktop, above the
// widget host's windows and below the user's normal windows. The model keeps
// one for its whole life; the desktop's panel and the tests' fake sit behind
// this.
#include "base/geometry.h"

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
};

} // namespace pellowmar
