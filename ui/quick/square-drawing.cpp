/*
 * Helpers for square painted items: the antialiased starting square size, and a painter transform
 * that centres a box-unit drawing and scales it to fit.
 */
#include "ui/quick/square-drawing.h"

#include <QPainter>

#include <algorithm>

namespace pellowmar {

void setUpSquareItem(QQuickPaintedItem& item, double side)
{
    item.setAntialiasing(true);
    item.setImplicitWidth(side);
    item.setImplicitHeight(side);
}

bool fitSquareDrawing(QPainter& painter, QSizeF size, double box)
{
    const double side = std::min(size.width(), size.height());
    if (side <= 0)
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 200x100 item, side is 100, the drawing shifts 50 right, then scales by 100/box.
    painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
    painter.scale(side / box, side / box);
    return true;
}

} // namespace pellowmar
