#include "account-ui/quick/provider-mark.h"

#include "ui/quick/square-drawing.h"

#include <QPainter>

namespace pellowmar {

namespace {

// Google's brand colours.
const QColor googleBlue(0x42, 0x85, 0xF4);
const QColor googleRed(0xEA, 0x43, 0x35);
const QColor googleYellow(0xFB, 0xBC, 0x05);
const QColor googleGreen(0x34, 0xA8, 0x53);

// A "G": a ring open at the upper right, red over the top, yellow on the left,
// green along the bottom, blue at the lower right with its bar to the centre.
// Drawn in a 24 x 24 box.
void paintGoogleMark(QPainter& p)
{
    const double stroke = 4.4;
    const QRectF ring(2 + stroke / 2, 2 + stroke / 2, 20 - stroke, 20 - stroke);
    QPen pen;
    pen.setWidthF(stroke);
    pen.setCapStyle(Qt::FlatCap);
    // Angles in degrees, counter-clockwise from three o'clock.
    const struct {
        double from;
        double span;
        QColor color;
    } arcs[] = {{42, 110, googleRed}, {150, 62, googleYellow}, {210, 110, googleGreen}, {318, 42, googleBlue}};
    for (const auto& arc : arcs) {
        pen.setColor(arc.color);
        p.setPen(pen);
        p.drawArc(ring, int(arc.from * 16), int(arc.span * 16));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(googleBlue);
    p.drawRect(QRectF(12, 12 - stroke / 2, 10 - stroke / 2 + 0.2, stroke));
}

} // namespace

QPainterPath appleMarkPath()
{
    QPainterPath body;
    body.moveTo(12, 7.6);
    body.cubicTo(13.6, 6.1, 19, 5.6, 19.6, 11);
    body.cubicTo(20, 15.4, 17.6, 20.6, 15.6, 20.6);
    body.cubicTo(14.2, 20.6, 13.6, 19.9, 12, 19.9);
    body.cubicTo(10.4, 19.9, 9.8, 20.6, 8.4, 20.6);
    body.cubicTo(6.4, 20.6, 4, 15.4, 4.4, 11);
    body.cubicTo(5, 5.6, 10.4, 6.1, 12, 7.6);
    body.closeSubpath();
    QPainterPath bite;
    bite.addEllipse(QPointF(21.2, 12.6), 2.8, 2.8);
    QPainterPath leaf;
    leaf.moveTo(12.1, 6.6);
    leaf.cubicTo(11.9, 4.2, 13.6, 2.4, 15.8, 2.1);
    leaf.cubicTo(15.9, 4.5, 14.3, 6.3, 12.1, 6.6);
    leaf.closeSubpath();
    return body.subtracted(bite).united(leaf);
}

ProviderMark::ProviderMark(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setUpSquareItem(*this, 24);
}

void ProviderMark::setProvider(const QString& provider) { setAndRepaint(*this, provider_, provider, &ProviderMark::providerChanged); }

void ProviderMark::setColor(const QColor& color) { setAndRepaint(*this, color_, color, &ProviderMark::colorChanged); }

void ProviderMark::paint(QPainter* painter)
{
    if (!fitSquareDrawing(*painter, size(), 24))
        return;
    if (provider_ == QLatin1String("apple")) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(color_);
        painter->drawPath(appleMarkPath());
    } else {
        paintGoogleMark(*painter);
    }
}

} // namespace pellowmar
