#pragma once
// The retained layer tree of the stage view: layers with a position, bounds,
// anchor point, transform, opacity, contents and an optional clipping path,
// drawn back to front with QPainter. Layer coordinates have y pointing up,
// like the stage; the only turn to the y-down pixels of an image is
// `yDownTransform` below.
#include "base/geometry.h"

#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pellowmar {

class StageLayer;
using StageLayerPtr = std::shared_ptr<StageLayer>;

class StageLayer {
public:
    Point position;          // where the anchor point lies, in the superlayer's coordinates
    Size bounds;             // the layer's own extent, from (0, 0)
    Point anchor {0.5, 0.5}; // fractions of the bounds
    QTransform transform;    // applied about the anchor point
    float opacity = 1;
    bool hidden = false;
    QImage contents;         // stretched over the bounds, its top row at the top edge
    bool smoothScaling = true;
    // In the layer's own coordinates; only what lies inside is drawn, the
    // layer's sublayers included.
    std::optional<QPainterPath> mask;

    static StageLayerPtr make() { return std::make_shared<StageLayer>(); }

    // Bounds and position for an untransformed layer covering `frame`.
    void setFrame(const Rect& frame);
    Rect frame() const;

    const std::vector<StageLayerPtr>& sublayers() const { return sublayers_; }
    StageLayer* superlayer() const { return superlayer_; }
    // Appends, moving the layer out of its current superlayer first.
    void addSublayer(const StageLayerPtr& layer);
    void setSublayers(std::vector<StageLayerPtr> layers);
    void removeAllSublayers();
    void removeFromSuperlayer();

    // Maps the layer's own coordinates into its superlayer's.
    QTransform toSuperlayer() const;

private:
    std::vector<StageLayerPtr> sublayers_;
    StageLayer* superlayer_ = nullptr;
};

// From y-up coordinates of a space `height` high to y-down ones.
QTransform yDownTransform(double height);

// Everything a paint of the tree depends on, layer by layer in the order they
// are painted: two trees with equal states paint equal pictures, so a frame
// that changed nothing on screen (a performer holding still on the same
// sprite frame) need not be painted or sent again.
class StageLayerPaintState {
public:
    // Takes the state of the tree under `root`, reusing this one's storage.
    void capture(const StageLayer& root);
    bool operator==(const StageLayerPaintState& other) const = default;

private:
    struct Entry {
        const StageLayer* layer = nullptr;
        int depth = 0;
        QTransform toSuperlayer;
        Size bounds;
        float opacity = 1;
        qint64 contents = 0;
        bool smoothScaling = true;
        std::optional<QPainterPath> mask;
        bool operator==(const Entry& other) const = default;
    };
    void add(const StageLayer& layer, int depth);

    std::vector<Entry> entries_;
};

// Draws the tree into `picture`, a transparent picture of `size` points at
// `pixelRatio` pixels per point, reallocated only when that size changes. The
// root's coordinates are the picture's, y up. `painted` is the area the last
// paint into this picture covered (in points, y down): it is cleared first and
// then replaced by what this paint covers. Returns true when the picture was
// allocated anew, so that all of it is new.
bool paintStageLayers(const StageLayer& root, Size size, double pixelRatio, QImage& picture, QRectF& painted);

} // namespace pellowmar
