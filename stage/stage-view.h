#pragma once
// The transparent view over the desktop widgets that shows the stage player's
// current round as a retained layer tree: one clipping region per tile (and
// one for the gaps between them), the performer, its effects and supporting
// actors inside them, scene patches and props. Each render brings the tree up
// to date and hands one finished picture to the host, so the screen never
// shows half a frame. Main thread only.
#include "stage/stage-player.h"
#include "stage/stage-render-layer.h"

#include <QImage>
#include <QPainterPath>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

struct StageMoment;

// Where the view lives: a window, an offscreen surface in tests and tools.
class StageHost {
public:
    virtual ~StageHost() = default;
    // The view's size in points.
    virtual Size bounds() const = 0;
    virtual double devicePixelRatio() const { return 1; }
    // In a window that is shown, not hidden and not fully covered.
    virtual bool isShownOnScreen() const = 0;
    // Starts or stops the frame callback, which calls StageView::tick() at the
    // display's rate, limited to 12...24 frames per second (24 preferred).
    virtual void setDisplayLinkRunning(bool running) = 0;
    // Replaces the whole picture at once. `changed` (points, y down) holds
    // every pixel where it differs from the picture presented before; a host
    // may redraw only that area.
    virtual void present(const QImage& picture, const QRectF& changed) = 0;
};

class StageView final : public StagePlayerView, public std::enable_shared_from_this<StageView> {
public:
    static constexpr std::string_view accessibilityLabel = "桌面出演";
    // Steps closer than this to the previous one are dropped, so at most 24
    // renders happen per second whatever the display's rate.
    static constexpr double minimumFrameInterval = 1.0 / 24 - 0.002;
    static constexpr int effectLayerCount = 3;
    static constexpr int supportingLayerCount = 4;

    struct Options {
        // Replaces the performer runtime's answer to whether it keeps to the
        // widgets (no gap region); without it the runtime decides.
        std::function<bool(const std::string& performer)> clipsToWidgets;
    };

    // Registers the view with the player. The host must outlive the view.
    static std::shared_ptr<StageView> create(std::shared_ptr<StagePlayer> player, StageHost& host, Options options = {});
    ~StageView() override;

    void refreshDisplayLink() override;
    void tick();
    void render();

    StagePlayer& player() const { return *player_; }
    bool isLinkRunning() const { return linkRunning_; }

    // The tree, for the host's inspection tools and tests.
    const StageLayer& rootLayer() const { return *root_; }
    const std::vector<StageLayerPtr>& regions() const { return regions_; }
    const std::vector<StageLayerPtr>& actors() const { return actors_; }
    const std::vector<std::vector<StageLayerPtr>>& effectLayers() const { return effectLayers_; }
    const std::vector<std::vector<StageLayerPtr>>& supportingLayers() const { return supportingLayers_; }
    const std::map<std::string, StageLayerPtr>& patchLayers() const { return patchLayers_; }
    const std::map<std::string, StageLayerPtr>& propLayers() const { return propLayers_; }
    const std::vector<StageLayerPtr>& propBackSlots() const { return propBackSlots_; }
    const std::vector<StageLayerPtr>& propFrontSlots() const { return propFrontSlots_; }
    const std::vector<std::string>& depthKeys() const { return depthKeys_; }
    const std::string& structureKey() const { return structureKey_; }
    bool hasGapRegion() const { return regions_.size() > roundedPaths_.size(); }

private:
    StageView(std::shared_ptr<StagePlayer> player, StageHost& host, Options options);

    // The stage-to-view mapping: scale v, margins mx and my.
    struct Mapping {
        double v = 1;
        double mx = 0;
        double my = 0;
        Point map(Point p) const { return {mx + v * p.x, my + v * p.y}; }
        QTransform transform() const { return QTransform(v, 0, 0, v, mx, my); }
    };

    bool performerHasGap() const;
    bool performerIsPixelArt() const;
    void rebuild(const Mapping& mapping, Size bounds, bool gap);
    void renderMoment(const StageMoment& moment, const Mapping& mapping);
    void renderProps(const StageMoment& moment, const Mapping& mapping);
    void renderPatches(const StageMoment& moment, const Mapping& mapping);
    void applyOcclusion(const StageMoment& moment);
    void renderRegions(const StageMoment& moment, const Mapping& mapping);
    const QPainterPath* currentMask(std::size_t region) const;
    // The first cell showing this scene, if any.
    std::optional<std::size_t> cellOf(std::int64_t scene) const;

    std::shared_ptr<StagePlayer> player_;
    StageHost& host_;
    Options options_;

    StageLayerPtr root_ = StageLayer::make();
    StageLayerPtr backdrop_ = StageLayer::make();
    StageLayerPtr patchLayer_ = StageLayer::make();
    std::map<std::string, StageLayerPtr> patchLayers_;
    StageLayerPtr propBackLayer_ = StageLayer::make();
    StageLayerPtr propFrontLayer_ = StageLayer::make();
    std::vector<StageLayerPtr> propBackSlots_;
    std::vector<StageLayerPtr> propFrontSlots_;
    std::map<std::string, StageLayerPtr> propLayers_;
    std::vector<StageLayerPtr> regions_;
    std::vector<StageLayerPtr> actors_;
    std::vector<std::vector<StageLayerPtr>> effectLayers_;
    std::vector<std::vector<StageLayerPtr>> supportingLayers_;
    bool linkRunning_ = false;
    std::vector<QPainterPath> roundedPaths_; // stage coordinates
    std::vector<std::map<std::string, QPainterPath>> regionMasks_; // view coordinates
    std::vector<std::string> depthKeys_;
    // What the structure key was last made of.
    struct StructureInputs {
        std::string performer;
        std::vector<std::int64_t> scenes;
        std::vector<Rect> rects;
        Size bounds;
    };
    StructureInputs structureInputs_;
    std::string structureKey_;
    double lastFrame_ = -std::numeric_limits<double>::infinity();
    std::array<QImage, 2> pictures_;
    std::array<QRectF, 2> painted_;
    int nextPicture_ = 0;
    // What the picture shown last was painted from, and the state of this
    // frame (a member, so that its storage is reused).
    StageLayerPaintState shownState_;
    StageLayerPaintState nextState_;
    Size shownBounds_;
    double shownRatio_ = 0;
};

} // namespace pellowmar
