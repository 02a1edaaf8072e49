#pragma once
// Waiting for a Qt Quick window to show its items as laid out. A view settles
// over several frames: positioners place their children when the window
// polishes them before a frame, a text that keeps a word whole narrows a line
// and lays itself out again, and each move can move what follows. A timed wait
// gives no frame for certain: on a loaded machine it can end before the frame
// that lays the items out, and a check then measures them half-placed.
#include <QQuickWindow>

#include <chrono>

namespace pellowmar::test {

// Draws frames of `window` until no item awaits its polish and a frame leaves
// every item's place, size and visibility as the frame before left them. False
// when the items still move, or no frame comes, within `deadline`: that bounds
// a broken run only.
bool waitUntilLaidOut(QQuickWindow& window, std::chrono::milliseconds deadline = std::chrono::seconds(20));

} // namespace pellowmar::test
