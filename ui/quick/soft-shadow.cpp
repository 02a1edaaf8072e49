/*
 * Paints the shadow as a per-pixel alpha image. The blur profile across and the blur profile down
 * are multiplied for each pixel and scaled by the colour's alpha. The image is kept until the
 * item's size, radius or colour changes.
 */
#include "ui/quick/soft-shadow.h"

#include "ui/logic/soft-shadow.h"
#include "ui/quick/square-drawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellowmar {

SoftShadow::SoftShadow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    // The shadow is mostly transparent, so the item must not claim to cover its whole area.
    setOpaquePainting(false);
}

void SoftShadow::setRadius(double radius)
{
    setAndRepaint(*this, radius_, radius, &SoftShadow::radiusChanged);
}

void SoftShadow::setColor(const QColor& color)
{
    setAndRepaint(*this, color_, color, &SoftShadow::colorChanged);
}

double SoftShadow::reach() const
{
    return softShadowReach(radius_);
}

void SoftShadow::paint(QPainter* painter)
{
    const int w = int(std::ceil(width()));
    const int h = int(std::ceil(height()));
    if (w <= 0 || h <= 0)
        return;
    if (picture_.size() != QSize(w, h) || pictureRadius_ != radius_ || pictureColor_ != color_) {
        const double r = reach();
        // One axis's coverage profile, with the shadow's edges `r` in from each side: a width of
        // 100 with a reach of 10 puts them at 10 and 90.
        const std::vector<double> across = blurredSpan(w, r, width() - r, radius_);
        const std::vector<double> down = blurredSpan(h, r, height() - r, radius_);
        picture_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        const QRgb colour = color_.rgba();
        const double opacity = color_.alphaF();
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The product of the two spans gives the rectangle's blur, and clamping keeps
                // alpha within 0..1 whatever the spans hold.
                const double alpha = std::clamp(opacity * across[std::size_t(x)] * down[std::size_t(y)], 0.0, 1.0);
                // The image is premultiplied, so each pixel's colour channels are scaled by its
                // alpha before storing.
                line[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), int(std::lround(alpha * 255))));
            }
        }
        pictureRadius_ = radius_;
        pictureColor_ = color_;
    }
    painter->drawImage(QPointF(0, 0), picture_);
}

} // namespace pellowmar
