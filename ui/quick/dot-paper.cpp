#include "ui/quick/dot-paper.h"

#include "ui/logic/palette.h"
#include "ui/logic/window-geometry.h"

#include <QPainter>
#include <QPainterPath>

namespace pellowmar {

DotPaper::DotPaper(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(false);
}

void DotPaper::paint(QPainter* painter)
{
    QPainterPath dots;
    dots.setFillRule(Qt::WindingFill);
    for (const Point& p : dotPositions({width(), height()}))
        dots.addEllipse(QRectF(p.x, p.y, dotSize, dotSize));
    painter->setRenderHint(QPainter::Antialiasing);
    const PaletteColor c = palette::rule;
    painter->fillPath(dots, QColor(c.red, c.green, c.blue));
}

} // namespace pellowmar
