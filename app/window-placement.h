#pragma once
// Where the main window goes so that it lies wholly on one screen. Frames are
// in the desktop's top-left-origin coordinates, y growing downwards.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace pellowmar {

// The top-left corner for a window of `window`'s frame (already moved to the
// wanted corner) among the screens' available areas. The target screen is the
// one the window overlaps most; among equal overlaps (none counts as equal)
// the one nearest to the window's centre; ties keep the earlier screen. The
// window is then shifted just enough to lie inside it, or, when the screen is
// smaller, put at the screen's left and top edges. Empty areas are skipped;
// with none left the corner stays.
QPoint placedTopLeft(const QRect& window, const QList<QRect>& screens);

// The available area that `placedTopLeft` puts the window on; none when
// every area is empty.
std::optional<QRect> targetScreen(const QRect& window, const QList<QRect>& screens);

// Where a window of `size` that a person drags to `wanted` stops. Like other
// windows it may hang over a screen's edges, as long as its toolbar (the band
// `toolbarHeight` high along its top, where it is dragged) stays on a screen
// from top to bottom and a quarter of its width stays on that screen, enough
// to take hold of it again. Otherwise it stops at those limits on the screen
// that `targetScreen` picks for the toolbar. Without screens it goes where
// it is taken.
QPoint reachableTopLeft(QPoint wanted, QSize size, int toolbarHeight, const QList<QRect>& screens);

// The window's size on a screen of `available` area: the whole `content`
// size, or as much of it as fits.
QSize fittedWindowSize(QSize content, const QRect& available);

// Where the window opens when no place was saved: at the right edge of the
// available area, vertically centred, away from the top left where new
// widgets appear and the placement page has the person put them.
QPoint firstTopLeft(QSize window, const QRect& available);

} // namespace pellowmar
