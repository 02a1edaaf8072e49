#pragma once
// Where a dragged widget comes to rest: a drop close to a place beside, above
// or below a widget of its size, in that widget's row or column and a gallery
// gap away from it, lands exactly there, so that a hand drag builds the same
// tidy grid the gallery does. A drop near no such place stays where it is.
#include <QList>
#include <QPoint>
#include <QRect>

namespace pellowmar {

struct SnapRequest {
    QRect dropped; // the dragged widget where it was let go
    QList<QRect> others; // every other placed widget
    QList<QRect> screens; // where a widget may stand; none known accepts every place
};

// How far, in points, a drop may lie from a snapped place: a third of the
// widget's side.
int snapDistance(int side);

// The dropped widget's top-left corner: the nearest snapped place within the
// snap distance that overlaps no other widget and stands wholly on one
// screen, else the drop's own.
QPoint snappedWidgetPlace(const SnapRequest& request);

} // namespace pellowmar
