/*
 * Draws a named symbol as a sequence of parts into an off-screen layer at the window's pixel
 * ratio, then copies the layer onto the item. Each part is stroked, filled, or erases what earlier
 * parts drew. The stroke width follows the weight name and the drawn side. IconsObject gives QML
 * the table's names and a membership test.
 */
#include "ui/quick/symbol-icon.h"

#include "ui/logic/symbols.h"
#include "ui/quick/outline-path.h"
#include "ui/quick/square-drawing.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace pellowmar {

namespace {

// Any name not listed, "regular" included, reads as the regular weight.
FontWeight weightNamed(const QString& name)
{
    static const std::pair<const char*, FontWeight> names[] = {{"ultraLight", FontWeight::ultraLight},
        {"thin", FontWeight::thin}, {"light", FontWeight::light}, {"medium", FontWeight::medium},
        {"semibold", FontWeight::semibold}, {"bold", FontWeight::bold}, {"heavy", FontWeight::heavy},
        {"black", FontWeight::black}};
    for (const auto& [text, weight] : names) {
        if (name == QLatin1String(text))
            return weight;
    }
    return FontWeight::regular;
}

} // namespace

SymbolIcon::SymbolIcon(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setUpSquareItem(*this, pointSize_);
}

void SymbolIcon::setSymbol(const QString& symbol) { setAndRepaint(*this, symbol_, symbol, &SymbolIcon::symbolChanged); }

void SymbolIcon::setColor(const QColor& color) { setAndRepaint(*this, color_, color, &SymbolIcon::colorChanged); }

void SymbolIcon::setPointSize(double size)
{
    // Unlike the other setters, this one also changes the implicit size, so it does not use
    // setAndRepaint.
    if (size == pointSize_)
        return;
    pointSize_ = size;
    setImplicitSize(size, size);
    emit pointSizeChanged();
    update();
}

void SymbolIcon::setWeight(const QString& weight) { setAndRepaint(*this, weight_, weight, &SymbolIcon::weightChanged); }

void SymbolIcon::paint(QPainter* painter)
{
    const auto& parts = symbolParts(symbol_.toStdString());
    if (parts.empty() || size().isEmpty())
        return;
    // Draw in a layer of its own so that the cut parts clear only the symbol.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage layer(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage's pixels are uninitialised, so the layer must start transparent for cleared
    // parts to show through.
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        fitSquareDrawing(p, size(), symbolBox);
        const double side = std::min(width(), height());
        // Stroke width is given in points for the drawn side, and dividing by the painter's scale
        // (side/box) turns it into box units. For example, 2 points on a 28-point side with a
        // 24-unit box is 2*24/28, about 1.71 units.
        const double stroke = symbolStrokePoints(weightNamed(weight_), side) * symbolBox / side;
        for (const SymbolPart& part : parts) {
            const QPainterPath path = painterPath(part.outline);
            switch (part.paint) {
            case SymbolPart::stroke:
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.strokePath(path, QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                break;
            case SymbolPart::fill:
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.fillPath(path, color_);
                break;
            // Clear mode erases the layer under the stroke, so the pen colour plays no part.
            case SymbolPart::cut:
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                p.strokePath(path, QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                break;
            case SymbolPart::clear:
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                p.fillPath(path, Qt::black);
                break;
            }
        }
    }
    // Clearing touched only the layer, so erased parts show whatever lies beneath the item.
    painter->drawImage(QPointF(0, 0), layer);
}

QStringList IconsObject::names() const
{
    QStringList names;
    // The length is passed explicitly because a string_view need not end in a null.
    for (std::string_view name : symbolNames())
        names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    return names;
}

bool IconsObject::has(const QString& symbol) const
{
    return hasSymbol(symbol.toStdString());
}

} // namespace pellowmar
