#pragma once
// Where the gallery window opens: beside the app's window, on the side with
// more room, so that neither hides the other and the widgets it adds stay in
// view; at the screen's right side when the app shows no window there.
#include <QList>
#include <QRect>
#include <QSize>

namespace pellowmar {

// The space the gallery keeps from the screen's edges and the app's window.
inline constexpr int galleryMargin = 24;

// The gallery's frame for a window of `size` (shrunk to the screen when
// larger) on `screen` (its free area), beside the largest of `appWindows`
// that stands on that screen.
QRect galleryFrame(const QRect& screen, QSize size, const QList<QRect>& appWindows);

} // namespace pellowmar
