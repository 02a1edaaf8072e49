#include "stage/stage-view.h"

#include "content/performer-directory.h"
#include "performance/performer-runtime.h"
#include "stage/key-text.h"
#include "stage/scene-assets.h"
#include "stage/stage-moment.h"

#include <utility>

namespace pellowmar {

namespace {

// A performer without a runtime (unknown, or needing what this build lacks)
// is not kept to the widgets.
bool clipsToWidgetsByRuntime(const std::string& performer)
{
    const std::optional<PerformerRuntime> runtime = performerDirectoryRuntime(performer);
    return runtime && runtime->clipsToWidgets;
}

} // namespace

std::shared_ptr<StageView> StageView::create(std::shared_ptr<StagePlayer> player, StageHost& host, Options options)
{
    std::shared_ptr<StageView> view(new StageView(std::move(player), host, std::move(options)));
    view->player_->registerView(view);
    return view;
}

StageView::StageView(std::shared_ptr<StagePlayer> player, StageHost& host, Options options)
    : player_(std::move(player))
    , host_(host)
    , options_(std::move(options))
{
    root_->addSublayer(backdrop_);
}

StageView::~StageView()
{
    if (linkRunning_)
        host_.setDisplayLinkRunning(false);
}

void StageView::refreshDisplayLink()
{
    const Size bounds = host_.bounds();
    if (!(bounds.width > 0) || !(bounds.height > 0))
        return;
    const bool running = host_.isShownOnScreen() && player_->isPlaying() && player_->isSystemActive()
        && player_->roundPosition().has_value();
    if (running != linkRunning_) {
        linkRunning_ = running;
        host_.setDisplayLinkRunning(running);
    }
    render();
}

void StageView::tick()
{
    const double now = player_->clock().now();
    if (now - lastFrame_ < minimumFrameInterval)
        return;
    lastFrame_ = now;
    if (player_->isResting())
        player_->update(); // starts the next round when it is due, and refreshes this view
    else
        render();
}

bool StageView::performerHasGap() const
{
    const std::string& id = player_->composition().performer;
    if (options_.clipsToWidgets ? options_.clipsToWidgets(id) : clipsToWidgetsByRuntime(id))
        return false;
    if (auto performer = PerformerDirectory::performer(id); performer && performer->story) {
        for (const auto& pair : performer->story->pairs)
            if (pair.size() == 2)
                return false;
    }
    return true;
}

bool StageView::performerIsPixelArt() const
{
    auto performer = PerformerDirectory::performer(player_->composition().performer);
    return performer && performer->pixelArt;
}

std::optional<std::size_t> StageView::cellOf(std::int64_t scene) const
{
    const auto& scenes = player_->composition().scenes;
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == scene)
            return i;
    return std::nullopt;
}

void StageView::render()
{
    const Size bounds = host_.bounds();
    const auto& rects = player_->geometry().rects;
    Rect all;
    for (const Rect& r : rects)
        all = all.united(r);
    if (!(bounds.width > 0) || !(bounds.height > 0) || all.isEmpty())
        return;

    Mapping mapping;
    mapping.v = std::min(bounds.height / all.height(), bounds.width / all.width());
    mapping.mx = (bounds.width - mapping.v * all.width()) / 2;
    mapping.my = (bounds.height - mapping.v * all.height()) / 2;

    // The key is written out only when what it is made of changed, not on
    // every frame.
    const auto& composition = player_->composition();
    if (composition.performer != structureInputs_.performer || composition.scenes != structureInputs_.scenes
        || rects != structureInputs_.rects || bounds != structureInputs_.bounds) {
        StructureInputs inputs {composition.performer, composition.scenes, rects, bounds};
        std::string key = inputs.performer + ":";
        for (std::int64_t scene : inputs.scenes)
            key += std::to_string(scene) + ',';
        key += ':';
        for (const Rect& r : rects) {
            appendKeyNumber(key, r.x());
            appendKeyNumber(key, r.y());
            appendKeyNumber(key, r.width());
            appendKeyNumber(key, r.height());
        }
        key += ':';
        appendKeyNumber(key, bounds.width);
        appendKeyNumber(key, bounds.height);
        structureInputs_ = std::move(inputs);
        if (key != structureKey_) {
            structureKey_ = key;
            // The performer's gap rule and drawing style depend on its id
            // alone, which the key holds, so they are looked up only here.
            rebuild(mapping, bounds, performerHasGap());
        }
    }

    if (!patchLayer_->superlayer())
        backdrop_->addSublayer(patchLayer_);
    if (!propBackLayer_->superlayer())
        backdrop_->addSublayer(propBackLayer_);
    if (root_->sublayers().empty() || root_->sublayers().back() != propFrontLayer_)
        root_->addSublayer(propFrontLayer_);

    if (auto position = player_->roundPosition()) {
        const RoundPlan& plan = player_->plan();
        // A plan without entries has nothing to evaluate; it never has a
        // position either, as its rounds take no time.
        if (!plan.entries.empty())
            renderMoment(StageMoment::make(plan.frame(*position), player_->characterSize()), mapping);
    } else {
        for (const auto& region : regions_)
            region->hidden = true;
        for (const auto& [name, layer] : patchLayers_)
            layer->hidden = true;
        for (const auto& slot : propBackSlots_)
            slot->removeAllSublayers();
        for (const auto& slot : propFrontSlots_)
            slot->removeAllSublayers();
    }
    // A frame that changes nothing on screen is neither painted nor sent: the
    // host is handed the picture it shows, with nothing changed.
    nextState_.capture(*root_);
    const double ratio = host_.devicePixelRatio();
    const QImage& shown = pictures_[1 - nextPicture_];
    if (!shown.isNull() && nextState_ == shownState_ && bounds == shownBounds_ && ratio == shownRatio_) {
        host_.present(shown, QRectF());
        return;
    }
    std::swap(shownState_, nextState_);
    shownBounds_ = bounds;
    shownRatio_ = ratio;
    // Two pictures in turn: the host holds the one it shows, and the other
    // is no longer shared, so it is painted in place without a new allocation.
    const int index = nextPicture_;
    nextPicture_ = 1 - nextPicture_;
    const QRectF shownBefore = painted_[1 - index];
    const bool fresh = paintStageLayers(*root_, bounds, ratio, pictures_[index], painted_[index]);
    // The picture on screen differs from the new one only where either of them
    // has something painted, unless the new one was just allocated.
    const QRectF changed = fresh ? QRectF(0, 0, bounds.width, bounds.height) : (shownBefore | painted_[index]);
    host_.present(pictures_[index], changed);
}

void StageView::rebuild(const Mapping& mapping, Size bounds, bool gap)
{
    const Rect viewRect {0, 0, bounds.width, bounds.height};
    const QTransform toView = mapping.transform();
    const auto& rects = player_->geometry().rects;

    backdrop_->removeAllSublayers();
    patchLayer_->removeAllSublayers();
    patchLayers_.clear();
    patchLayer_->setFrame(viewRect);

    roundedPaths_.clear();
    for (const Rect& r : rects) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        const double corner = 0.17 * r.width();
        path.addRoundedRect(QRectF(r.minX(), r.minY(), r.width(), r.height()), corner, corner);
        roundedPaths_.push_back(path);
    }

    propBackLayer_->removeAllSublayers();
    propFrontLayer_->removeAllSublayers();
    propLayers_.clear();
    propBackLayer_->setFrame(viewRect);
    propFrontLayer_->setFrame(viewRect);
    propBackSlots_.clear();
    propFrontSlots_.clear();
    for (auto* container : {&propBackLayer_, &propFrontLayer_}) {
        for (const QPainterPath& rounded : roundedPaths_) {
            auto slot = StageLayer::make();
            slot->setFrame(viewRect);
            slot->mask = toView.map(rounded);
            (*container)->addSublayer(slot);
            (container == &propBackLayer_ ? propBackSlots_ : propFrontSlots_).push_back(slot);
        }
    }

    for (const auto& region : regions_)
        region->removeFromSuperlayer();
    regions_.clear();
    actors_.clear();
    effectLayers_.clear();
    supportingLayers_.clear();
    regionMasks_.clear();
    depthKeys_.clear();
    backdrop_->setFrame(viewRect);

    const std::shared_ptr<const SpriteHero>& hero = player_->materials().hero;
    const bool supporting = hero && !hero->supportingClips.empty();
    const bool pixelArt = performerIsPixelArt();
    const auto& scenes = player_->composition().scenes;
    Rect all;
    for (const Rect& r : rects)
        all = all.united(r);

    const std::size_t count = rects.size() + (gap ? 1 : 0);
    for (std::size_t k = 0; k < count; ++k) {
        const bool slotRegion = k < rects.size();
        auto region = StageLayer::make();
        region->setFrame(viewRect);

        QPainterPath path;
        if (slotRegion) {
            path = roundedPaths_[k];
        } else {
            // With the even-odd rule the union minus the tiles: the gaps.
            path.addRect(QRectF(all.minX(), all.minY(), all.width(), all.height()));
            for (const QPainterPath& rounded : roundedPaths_)
                path.addPath(rounded);
        }
        path.setFillRule(slotRegion ? Qt::WindingFill : Qt::OddEvenFill);

        std::map<std::string, QPainterPath> masks;
        masks[""] = toView.map(path);
        const WorldScene* scene = nullptr;
        if (slotRegion && k < scenes.size() && player_->assets())
            scene = player_->assets()->scene(scenes[k]);
        if (scene && scene->occlusionMasks) {
            const Rect& r = rects[k];
            for (const auto& [name, polygons] : *scene->occlusionMasks) {
                // The polygons of one mask combine by the even-odd rule, so a
                // polygon inside another (or the overlap of two) opens a window
                // in the mask again; the tile stays the outer limit, so a
                // polygon reaching past it never draws outside the tile.
                QPainterPath holes;
                holes.setFillRule(Qt::OddEvenFill);
                for (const auto& polygon : polygons) {
                    // Points come from downloaded content: a polygon with a
                    // malformed point, or too few to enclose anything, is left
                    // out and the rest of the mask still applies.
                    QPolygonF shape;
                    bool wellFormed = polygon.size() >= 3;
                    for (const auto& point : polygon) {
                        if (point.size() < 2) {
                            wellFormed = false;
                            break;
                        }
                        shape << QPointF(r.minX() + point[0] * r.width(), r.maxY() - point[1] * r.height());
                    }
                    if (!wellFormed)
                        continue;
                    holes.addPolygon(shape);
                    holes.closeSubpath();
                }
                masks[name] = toView.map(path.subtracted(holes));
            }
        }
        region->mask = masks[""];
        regionMasks_.push_back(std::move(masks));
        depthKeys_.push_back("");

        std::vector<StageLayerPtr> supportingList;
        if (slotRegion && supporting) {
            for (int i = 0; i < supportingLayerCount; ++i) {
                auto layer = StageLayer::make();
                layer->hidden = true;
                region->addSublayer(layer);
                supportingList.push_back(layer);
            }
        }
        supportingLayers_.push_back(std::move(supportingList));

        auto actor = StageLayer::make();
        actor->smoothScaling = !pixelArt;
        region->addSublayer(actor);
        root_->addSublayer(region);
        regions_.push_back(region);
        actors_.push_back(actor);

        std::vector<StageLayerPtr> effects;
        if (slotRegion) {
            for (int i = 0; i < effectLayerCount; ++i) {
                auto layer = StageLayer::make();
                layer->hidden = true;
                region->addSublayer(layer);
                effects.push_back(layer);
            }
        }
        effectLayers_.push_back(std::move(effects));
    }
}

} // namespace pellowmar
