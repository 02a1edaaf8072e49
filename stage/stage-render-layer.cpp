#include "stage/stage-render-layer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellowmar {

void StageLayer::setFrame(const Rect& frame)
{
    bounds = frame.size;
    position = {frame.x() + anchor.x * frame.width(), frame.y() + anchor.y * frame.height()};
}

Rect StageLayer::frame() const
{
    return {position.x - anchor.x * bounds.width, position.y - anchor.y * bounds.height, bounds.width, bounds.height};
}

void StageLayer::addSublayer(const StageLayerPtr& layer)
{
    const StageLayerPtr keep = layer;
    keep->removeFromSuperlayer();
    keep->superlayer_ = this;
    sublayers_.push_back(keep);
}

void StageLayer::setSublayers(std::vector<StageLayerPtr> layers)
{
    removeAllSublayers();
    for (const auto& layer : layers)
        addSublayer(layer);
}

void StageLayer::removeAllSublayers()
{
    for (const auto& layer : sublayers_)
        layer->superlayer_ = nullptr;
    sublayers_.clear();
}

void StageLayer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    auto& siblings = superlayer_->sublayers_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    superlayer_ = nullptr;
    if (it != siblings.end())
        siblings.erase(it); // may release this layer: nothing touches it afterwards
}

QTransform StageLayer::toSuperlayer() const
{
    // QTransform maps row vectors: the left factor applies first.
    return QTransform::fromTranslate(-anchor.x * bounds.width, -anchor.y * bounds.height) * transform
        * QTransform::fromTranslate(position.x, position.y);
}

QTransform yDownTransform(double height)
{
    // The flip is read off flippedY, the one conversion between the two
    // orientations: where it sends the origin and the unit upwards.
    const Point origin = flippedY(Point {0, 0}, height);
    const Point up = flippedY(Point {0, 1}, height);
    return QTransform(1, 0, 0, up.y - origin.y, origin.x, origin.y);
}

namespace {

void paintLayer(QPainter& painter, const StageLayer& layer, const QTransform& parent, double parentOpacity)
{
    if (layer.hidden || !(layer.opacity > 0))
        return;
    const QTransform local = layer.toSuperlayer() * parent;
    const double opacity = parentOpacity * layer.opacity;
    painter.save();
    painter.setTransform(local);
    if (layer.mask)
        painter.setClipPath(*layer.mask, Qt::IntersectClip);
    if (!layer.contents.isNull() && layer.bounds.width > 0 && layer.bounds.height > 0) {
        painter.setOpacity(opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, layer.smoothScaling);
        // The picture's top row belongs at the layer's top edge (largest y).
        painter.setTransform(yDownTransform(layer.bounds.height) * local);
        painter.drawImage(QRectF(0, 0, layer.bounds.width, layer.bounds.height), layer.contents);
    }
    for (const auto& sublayer : layer.sublayers())
        paintLayer(painter, *sublayer, local, opacity);
    painter.restore();
}

} // namespace

QImage paintStageLayers(const StageLayer& root, Size size, double pixelRatio)
{
    const int width = std::max(0, static_cast<int>(std::ceil(size.width * pixelRatio)));
    const int height = std::max(0, static_cast<int>(std::ceil(size.height * pixelRatio)));
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(pixelRatio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintLayer(painter, root, yDownTransform(size.height), 1.0);
    return picture;
}

} // namespace pellowmar
