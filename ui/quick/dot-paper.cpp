#include "ui/quick/dot-paper.h"

#include "ui/logic/palette.h"
#include "ui/logic/window-geometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <cmath>

namespace pellowmar {

namespace {

// The dots' spacing; the first dot sits half a spacing in.
constexpr double dotSpacing = 18;

void fillDots(QPainter& painter, const std::vector<Point>& positions)
{
    QPainterPath dots;
    dots.setFillRule(Qt::WindingFill);
    for (const Point& p : positions)
        dots.addEllipse(QRectF(p.x, p.y, dotSize, dotSize));
    painter.setRenderHint(QPainter::Antialiasing);
    const PaletteColor c = palette::rule;
    painter.fillPath(dots, QColor(c.red, c.green, c.blue));
}

} // namespace

DotPaper::DotPaper(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(false);
}

void DotPaper::paint(QPainter* painter)
{
    // Every dot falls on the pixels alike when the paper is drawn unrotated,
    // on whole pixels, with a spacing of a whole number of pixels: one dot
    // drawn into a tile is then repeated over the paper, which costs far less
    // than filling hundreds of them. A dot the paper's edge cuts is cut the
    // same way either way.
    const QTransform toDevice = painter->deviceTransform();
    const double ratio = toDevice.m11();
    const double tilePixels = dotSpacing * ratio;
    const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
    if (!toDevice.isAffine() || toDevice.m12() != 0 || toDevice.m21() != 0 || toDevice.m22() != ratio || ratio <= 0
        || !whole(tilePixels) || !whole(toDevice.dx()) || !whole(toDevice.dy())) {
        fillDots(*painter, dotPositions({width(), height()}));
        return;
    }
    QPixmap tile(int(std::round(tilePixels)), int(std::round(tilePixels)));
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    {
        QPainter tilePainter(&tile);
        fillDots(tilePainter, dotPositions({dotSpacing, dotSpacing}));
    }
    painter->drawTiledPixmap(QRectF(0, 0, width(), height()), tile);
}

} // namespace pellowmar
