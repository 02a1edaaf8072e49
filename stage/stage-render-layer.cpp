#include "stage/stage-render-layer.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <exception>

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

bool isDrawn(const StageLayer& layer) { return !layer.hidden && layer.opacity > 0; }

} // namespace

void StageLayerPaintState::capture(const StageLayer& root)
{
    entries_.clear();
    add(root, 0);
}

void StageLayerPaintState::add(const StageLayer& layer, int depth)
{
    // What paintLayer below reads, and only of the layers it paints.
    if (!isDrawn(layer))
        return;
    entries_.push_back({&layer, depth, layer.toSuperlayer(), layer.bounds, layer.opacity,
        layer.contents.isNull() ? 0 : layer.contents.cacheKey(), layer.smoothScaling, layer.mask});
    for (const auto& sublayer : layer.sublayers())
        add(*sublayer, depth + 1);
}

namespace {

// The device area that the layer's pictures and those of its sublayers cover.
QRectF paintedExtent(const StageLayer& layer, const QTransform& local)
{
    QRectF extent;
    if (!layer.contents.isNull())
        extent = local.mapRect(QRectF(0, 0, layer.bounds.width, layer.bounds.height));
    for (const auto& sublayer : layer.sublayers())
        if (isDrawn(*sublayer))
            extent |= paintedExtent(*sublayer, sublayer->toSuperlayer() * local);
    return extent;
}

void paintLayer(QPainter& painter, const StageLayer& layer, const QTransform& parent, double parentOpacity,
    QRectF& painted)
{
    if (!isDrawn(layer))
        return;
    const QTransform local = layer.toSuperlayer() * parent;
    const double opacity = parentOpacity * layer.opacity;
    QRectF extent;
    if (layer.mask) {
        // Rasterising a clipping path costs in proportion to the area it
        // spans; the gap region spans the whole stage. Limiting the clip to
        // what is painted inside keeps a frame cheap.
        extent = paintedExtent(layer, local).toAlignedRect();
        if (extent.isEmpty())
            return;
    }
    painter.save();
    if (layer.mask) {
        painter.setTransform(QTransform());
        painter.setClipRect(extent, Qt::IntersectClip);
        // A mask that holds all that is painted inside, with a pixel to spare
        // for antialiased edges, clips nothing; rasterising it anyway took a
        // good part of every frame while the performer stands inside a tile.
        const QRectF spare = local.inverted().mapRect(extent.adjusted(-1, -1, 1, 1));
        if (!layer.mask->contains(spare)) {
            painter.setTransform(local);
            painter.setClipPath(*layer.mask, Qt::IntersectClip);
        }
    }
    painter.setTransform(local);
    if (!layer.contents.isNull() && layer.bounds.width > 0 && layer.bounds.height > 0) {
        painter.setOpacity(opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, layer.smoothScaling);
        // The picture's top row belongs at the layer's top edge (largest y).
        painter.setTransform(yDownTransform(layer.bounds.height) * local);
        painter.drawImage(QRectF(0, 0, layer.bounds.width, layer.bounds.height), layer.contents);
        painted |= local.mapRect(QRectF(0, 0, layer.bounds.width, layer.bounds.height));
    }
    for (const auto& sublayer : layer.sublayers())
        paintLayer(painter, *sublayer, local, opacity, painted);
    painter.restore();
}

// Qt's raster engine splits every fill of more than about a hundred scan lines
// into pieces for the global thread pool, unless it already runs on one of the
// pool's threads. A performer that size is drawn in several regions each frame,
// and waking and waiting for the pool's threads cost far more than the pieces
// save (most of the app's CPU while playing went to it). So a frame is painted
// whole on one reserved pool thread while the caller waits: one hand-over per
// frame, and a thread even when the pool is busy with other work.
template<typename Paint> void paintOnPoolThread(Paint&& paint)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    std::exception_ptr failure;
    pool->reserveThread();
    pool->startOnReservedThread([&] {
        try {
            paint();
        } catch (...) {
            failure = std::current_exception();
        }
        done.release();
    });
    done.acquire();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

bool paintStageLayers(const StageLayer& root, Size size, double pixelRatio, QImage& picture, QRectF& painted)
{
    bool fresh = false;
    const int width = std::max(0, static_cast<int>(std::ceil(size.width * pixelRatio)));
    const int height = std::max(0, static_cast<int>(std::ceil(size.height * pixelRatio)));
    if (picture.width() != width || picture.height() != height || picture.format() != QImage::Format_ARGB32_Premultiplied
        || picture.devicePixelRatio() != pixelRatio) {
        picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        painted = {};
        if (picture.isNull())
            return true;
        picture.setDevicePixelRatio(pixelRatio);
        picture.fill(Qt::transparent);
        fresh = true;
    }
    paintOnPoolThread([&] {
        QPainter painter(&picture);
        // Only what the last paint into this picture covered needs clearing; a
        // full clear of a large stage costs more than drawing the performer.
        if (!painted.isEmpty()) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(painted.toAlignedRect().adjusted(-1, -1, 1, 1), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painted = {};
        painter.setRenderHint(QPainter::Antialiasing, true);
        paintLayer(painter, root, yDownTransform(size.height), 1.0, painted);
    });
    return fresh;
}

} // namespace pellowmar
