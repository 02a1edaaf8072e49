#pragma once
// What the painted items that draw one square picture share: the picture is
// drawn in a box of `box` x `box` units, centred in the item and scaled to its
// smaller side; the item starts `side` x `side`; and a property change repaints.
#include <QQuickPaintedItem>

class QPainter;

namespace pellowmar {

// Antialiased, `side` x `side` unless sized otherwise.
void setUpSquareItem(QQuickPaintedItem& item, double side);

// Moves `painter` so that a `box`-unit square fills the middle of an item of
// `size`; false when the item has no area to draw in.
bool fitSquareDrawing(QPainter& painter, QSizeF size, double box);

// Stores `value` in `field`, tells `changed` and repaints; nothing when the
// value is the one stored.
template <class Item, class T>
void setAndRepaint(Item& item, T& field, const T& value, void (Item::*changed)())
{
    if (value == field)
        return;
    field = value;
    emit(item.*changed)();
    item.update();
}

} // namespace pellowmar
