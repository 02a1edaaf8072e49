#pragma once
// Where no compositing manager draws the desktop, the X server keeps no
// pixels of a window that another covers: whatever the cover gives back, the
// window is asked to paint again. A window lying under one that changes its
// outline at every frame (the stage, cut to the performer) would be woken
// many times a second to paint what it showed already. The server keeps the
// pixels of a window that asks it to, and puts them back by itself.
class QWindow;

namespace pellowmar {

// Asks the X server to keep `window`'s pixels while it is shown. Call once
// its native window exists; does nothing outside X11.
void keepPixelsWhileShown(QWindow& window);

} // namespace pellowmar
