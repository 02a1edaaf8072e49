// The performing branch of a stage render: the plan's moment placed into the
// existing layer tree. Nothing is created here except prop and patch layers on
// their first use; everything else only changes properties.
#include "stage/sprite-frames.h"
#include "stage/sprite-hero-loader.h"
#include "stage/stage-moment.h"
#include "stage/stage-view.h"

#include <array>
#include <cmath>

namespace pellowmar {

namespace {

// Rotates p about the origin by angle radians, counterclockwise with y up; for example (1, 0)
// turned by pi/2 becomes (0, 1).
Point rotated(Point p, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// Anchor fractions of a registration, y turned to count from the bottom.
Point anchorPoint(const SpriteRegistration* registration)
{
    // Without a registration, or with fewer than two anchor numbers, the anchor is the centre. A
    // registration anchor of (0.3, 0.2), whose y counts from the top, becomes (0.3, 0.8).
    if (!registration || registration->anchor.size() < 2)
        return {0.5, 0.5};
    return {registration->anchor[0], 1 - registration->anchor[1]};
}

// A missing registration scales by 1.
double displayScale(const SpriteRegistration* registration) { return registration ? registration->displayScale : 1; }

void setContents(StageLayer& layer, const QImage& image)
{
    // The image is assigned only when its cache key or its nullness differs, so setting the same
    // frame again on every tick leaves the layer's contents untouched.
    if (layer.contents.cacheKey() != image.cacheKey() || layer.contents.isNull() != image.isNull())
        layer.contents = image;
}

// Sets square bounds, anchor fractions and position only; the caller sets transform, opacity and
// visibility.
void placeSquare(StageLayer& layer, double side, Point anchor, Point position)
{
    layer.bounds = {side, side};
    layer.anchor = anchor;
    layer.position = position;
}

} // namespace

// Looks up the region's mask under its current depth key, then under the empty key. It returns
// null when the region is past either list, which is the case before applyOcclusion has filled
// depthKeys_, or when neither key is present.
const QPainterPath* StageView::currentMask(std::size_t region) const
{
    if (region >= regionMasks_.size() || region >= depthKeys_.size())
        return nullptr;
    const auto& masks = regionMasks_[region];
    auto it = masks.find(depthKeys_[region]);
    if (it == masks.end())
        it = masks.find("");
    return it == masks.end() ? nullptr : &it->second;
}

void StageView::renderMoment(const StageMoment& moment, const Mapping& mapping)
{
    // applyOcclusion runs before renderRegions because renderRegions reads currentMask, which
    // depends on the depth keys that applyOcclusion sets.
    renderProps(moment, mapping);
    renderPatches(moment, mapping);
    applyOcclusion(moment);
    renderRegions(moment, mapping);
}

void StageView::renderProps(const StageMoment& moment, const Mapping& mapping)
{
    const auto& rects = player_->geometry().rects;
    const std::shared_ptr<const SpriteHero>& hero = player_->materials().hero;
    // These are fresh lists, one per slot container. A prop missing from this moment is absent
    // from them, so it drops out of its container, while its layer stays in propLayers_ for reuse.
    std::vector<std::vector<StageLayerPtr>> back(propBackSlots_.size());
    std::vector<std::vector<StageLayerPtr>> front(propFrontSlots_.size());

    if (hero && !hero->props.empty()) {
        for (const SceneProp& prop : moment.props) {
            auto image = hero->props.find(prop.image);
            if (image == hero->props.end() || !image->second)
                continue;
            const auto cell = cellOf(prop.scene);
            // The cell must index rects and both container lists; a prop that fails this is left
            // out.
            if (!cell || *cell >= rects.size() || *cell >= back.size() || *cell >= front.size())
                continue;
            const PixelSize pixels = image->second->pixelSize();
            // This guards the division by pixels.width below.
            if (pixels.width <= 0 || pixels.height <= 0)
                continue;
            StageLayerPtr& layer = propLayers_[prop.id];
            if (!layer)
                layer = StageLayer::make();
            setContents(*layer, spriteBitmap(image->second.get()));
            const Rect& r = rects[*cell];
            // prop.width is a fraction of the tile's width. With mapping.v 2, width 0.25 and a
            // tile 100 wide, the layer is 50 wide, and a 40x20 image makes it 50x25.
            const double width = mapping.v * prop.width * r.width();
            layer->transform = QTransform();
            layer->anchor = {0.5, 0.5};
            layer->bounds = {width, width * pixels.height / pixels.width};
            // prop.center counts from the tile's top left with y down; subtracting from maxY turns
            // it to y up. A centre y of 0.25 in a tile spanning y 0 to 200 lands at 150 before
            // mapping.
            layer->position = mapping.map({r.minX() + prop.center.x * r.width(), r.maxY() - prop.center.y * r.height()});
            // The prop's transform is written for y down; in y-up layer space
            // its off-diagonal terms change sign. Its translation is not used.
            const AffineTransform& t = prop.transform;
            layer->transform = QTransform(t.a, -t.b, -t.c, t.d, 0, 0);
            layer->opacity = prop.opacity;
            (prop.front ? front : back)[*cell].push_back(layer);
        }
    }

    // vector comparison matches the shared pointers element by element, so a container's sublayers
    // are reset only when membership or order changed.
    const auto apply = [](const std::vector<StageLayerPtr>& containers, const std::vector<std::vector<StageLayerPtr>>& lists) {
        for (std::size_t i = 0; i < containers.size(); ++i)
            if (containers[i]->sublayers() != lists[i])
                containers[i]->setSublayers(lists[i]);
    };
    apply(propBackSlots_, back);
    apply(propFrontSlots_, front);
}

void StageView::renderPatches(const StageMoment& moment, const Mapping& mapping)
{
    const auto& rects = player_->geometry().rects;
    const std::shared_ptr<const SpriteHero>& hero = player_->materials().hero;
    // Patches not named by the moment are hidden rather than removed, so their layers can come
    // back later.
    for (const auto& [name, layer] : patchLayers_)
        if (!moment.patches.contains(name))
            layer->hidden = true;

    for (const auto& [name, state] : moment.patches) {
        const ScenePatch* patch = nullptr;
        const SpriteImage* image = nullptr;
        std::optional<std::size_t> cell;
        if (hero) {
            if (auto p = hero->patches.find(name); p != hero->patches.end()) {
                patch = &p->second;
                if (auto s = patch->states.find(state); s != patch->states.end())
                    image = s->second.get();
                cell = cellOf(patch->scene);
            }
        }
        if (!patch || !image || !cell || *cell >= rects.size() || *cell >= roundedPaths_.size()) {
            // The tile's own picture shows through; the previous state must not.
            if (auto stored = patchLayers_.find(name); stored != patchLayers_.end())
                stored->second->hidden = true;
            continue;
        }
        // A layer is created and attached to patchLayer_ once per name and is never detached here.
        StageLayerPtr& layer = patchLayers_[name];
        if (!layer) {
            layer = StageLayer::make();
            patchLayer_->addSublayer(layer);
        }
        layer->hidden = false;
        setContents(*layer, spriteBitmap(image));
        const Rect& r = rects[*cell];
        const Rect& p = patch->rect;
        // This is the mapping written out for a rectangle, with the patch rect in tile fractions
        // and its y counted from the top. With a tile at x 100 and 200 wide, a patch minX of 0.25
        // and width 0.5, v 2 and mx 10, the frame starts at x 310 and is 200 wide.
        const Rect frame {mapping.mx + mapping.v * (r.minX() + p.minX() * r.width()),
            mapping.my + mapping.v * (r.maxY() - p.maxY() * r.height()), mapping.v * p.width() * r.width(),
            mapping.v * p.height() * r.height()};
        // An unchanged frame keeps its mask. The mask test makes a new layer get its frame and
        // mask on its first pass even if its frame happens to match.
        if (layer->mask && layer->frame() == frame)
            continue;
        layer->setFrame(frame);
        // The rounded tile in the patch's own coordinates clips it to the tile.
        const QTransform toLayer = QTransform(mapping.v, 0, 0, mapping.v, mapping.mx - frame.minX(), mapping.my - frame.minY());
        layer->mask = toLayer.map(roundedPaths_[*cell]);
    }
}

void StageView::applyOcclusion(const StageMoment& moment)
{
    const auto& scenes = player_->composition().scenes;
    std::vector<std::string> keys;
    // Each region gets one key: the occlusion entry for its scene id. The key is empty when the
    // region has no rounded path, no scene, or no entry.
    for (std::size_t k = 0; k < regions_.size(); ++k) {
        std::string key;
        if (k < roundedPaths_.size() && k < scenes.size())
            if (auto it = moment.occlusion.find(scenes[k]); it != moment.occlusion.end())
                key = it->second;
        keys.push_back(std::move(key));
    }
    // Masks are reassigned only when some key changed; a region whose key resolves to no mask
    // keeps the mask it had.
    if (keys == depthKeys_)
        return;
    depthKeys_ = std::move(keys);
    for (std::size_t k = 0; k < regions_.size(); ++k)
        if (const QPainterPath* mask = currentMask(k))
            regions_[k]->mask = *mask;
}

void StageView::renderRegions(const StageMoment& moment, const Mapping& mapping)
{
    const SpriteHero* hero = player_->materials().hero.get();
    if (!hero)
        return;
    const auto& rects = player_->geometry().rects;
    const auto& scenes = player_->composition().scenes;

    const ResolvedFrame resolved = resolveFrame(*hero, moment.clip,
        moment.frame ? std::optional<std::int64_t>(*moment.frame) : std::nullopt, moment.clipTime);
    // s is the performer's side in stage units, for example size 80 with displayScale 1.5 gives
    // 120.
    const double s = moment.size * displayScale(resolved.registration);
    const Point anchor = anchorPoint(resolved.registration);
    const double sw = moment.scale.width;
    const double sh = moment.scale.height;

    // The quad's corners in stage coordinates: a mirrored or rotated performer
    // is tested against the tiles where it is actually drawn.
    std::array<Point, 4> corners;
    Rect box;
    {
        int i = 0;
        // u and w run from minus the anchor fraction to its complement. Anchor (0.5, 0.8) gives u
        // in {-0.5, 0.5} and w in {-0.8, 0.2}: the quad's corners relative to the anchor, scaled,
        // then rotated about moment.position.
        for (double u : {-anchor.x, 1 - anchor.x})
            for (double w : {-anchor.y, 1 - anchor.y})
                corners[static_cast<std::size_t>(i++)] = moment.position + rotated({u * s * sw, w * s * sh}, moment.angle);
        // The box takes minima and maxima, so a negative sw or sh for a mirrored performer still
        // gives a positive width and height.
        double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Point& c : corners) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        box = {x0, y0, x1 - x0, y1 - y0};
    }
    // Scale is applied before rotation, the same order the corners above use.
    const QTransform actorTransform = QTransform::fromScale(sw, sh) * QTransform().rotateRadians(moment.angle);

    for (std::size_t k = 0; k < regions_.size(); ++k) {
        const bool slotRegion = k < rects.size();
        bool showsOthers = false;

        // Effects, only in the tile of the moment's cell.
        const std::size_t effectCount = slotRegion && static_cast<int>(k) == moment.slot
            ? std::min<std::size_t>(effectLayerCount, moment.effects.size())
            : 0;
        for (std::size_t i = 0; i < effectLayers_[k].size(); ++i) {
            StageLayer& layer = *effectLayers_[k][i];
            const HeroEffect* effect = i < effectCount ? &moment.effects[i] : nullptr;
            const SpriteRegistration* first = effect ? hero->registration(effect->clip, 0) : nullptr;
            // An effect is drawn only from frame 0 of its clip, so it needs the clip and a
            // registration for that frame.
            if (!effect || !hero->clip(effect->clip) || !first) {
                layer.hidden = true;
                continue;
            }
            layer.hidden = false;
            // showsOthers keeps the region itself shown when the performer is not drawn in it.
            showsOthers = true;
            setContents(layer, heroFrameImage(*hero, effect->clip, 0));
            placeSquare(layer, mapping.v * moment.size * first->displayScale * effect->scale, anchorPoint(first),
                mapping.map(effect->position));
            layer.opacity = effect->opacity;
            layer.transform = QTransform().rotateRadians(effect->angle);
        }

        // Supporting actors of the tile's scene.
        if (slotRegion && !supportingLayers_[k].empty()) {
            std::vector<const SupportingActor*> visible;
            const QPainterPath* mask = currentMask(k);
            for (const SupportingActor& actor : moment.supportingActors) {
                if (k >= scenes.size() || actor.scene != scenes[k])
                    continue;
                // An actor not visible on its own appears when any presence sample of the
                // performer's current frame, mapped to view coordinates, lies inside the region's
                // current mask.
                bool present = actor.visibleWithoutHero;
                if (!present && moment.opacity > 0 && mask && resolved.registration
                    && resolved.registration->presenceSamples) {
                    for (const auto& sample : *resolved.registration->presenceSamples) {
                        // A sample without two numbers has no position.
                        if (sample.size() < 2)
                            continue;
                        // Sample y counts from the top, hence (1 - anchor.y) - sample[1]. With
                        // anchor y 0.8 from the bottom, a sample at 0.2 from the top gives offset
                        // 0, the anchor itself.
                        const Point offset {(sample[0] - anchor.x) * s * sw, ((1 - anchor.y) - sample[1]) * s * sh};
                        const Point at = mapping.map(moment.position + rotated(offset, moment.angle));
                        if (mask->contains(QPointF(at.x, at.y))) {
                            present = true;
                            break;
                        }
                    }
                }
                if (present)
                    visible.push_back(&actor);
            }
            // Visible actors fill the region's layers in order; actors beyond the layer count are
            // not drawn, and spare layers are hidden.
            for (std::size_t i = 0; i < supportingLayers_[k].size(); ++i) {
                StageLayer& layer = *supportingLayers_[k][i];
                const SupportingActor* actor = i < visible.size() ? visible[i] : nullptr;
                const SpriteClip* clip = actor ? hero->clip(actor->clip) : nullptr;
                const SpriteRegistration* registration =
                    actor && actor->frame >= 0 ? hero->registration(actor->clip, static_cast<std::size_t>(actor->frame)) : nullptr;
                // A negative frame yields no registration, so the cast to size_t below is never
                // reached with it.
                if (!actor || !hero->supportingClips.contains(actor->clip) || !clip || !registration
                    || static_cast<std::size_t>(actor->frame) >= clip->frameCount()) {
                    layer.hidden = true;
                    continue;
                }
                // An actor at opacity 0 or below is hidden but still gets its contents and
                // placement.
                layer.hidden = !(actor->opacity > 0);
                showsOthers = showsOthers || !layer.hidden;
                setContents(layer, heroFrameImage(*hero, actor->clip, actor->frame));
                placeSquare(layer, mapping.v * moment.size * registration->displayScale, anchorPoint(registration),
                    mapping.map(actor->position));
                layer.opacity = actor->opacity;
                // facing scales x, so -1 mirrors the actor about its anchor.
                layer.transform = QTransform::fromScale(actor->facing, 1);
            }
        }

        bool visible;
        float opacity = moment.opacity;
        // A slot region draws the performer when it may and the bounding box meets its tile.
        // Otherwise the region stays up only for effects or supporting actors, with the performer
        // at opacity 0.
        if (slotRegion) {
            const bool mayDraw = !moment.clipToSlot || static_cast<int>(k) == moment.slot;
            if (mayDraw && box.intersects(rects[k])) {
                visible = true;
            } else {
                visible = showsOthers;
                opacity = 0;
            }
        } else if (moment.clipToSlot || moment.clipToPanels) {
            visible = false;
        } else {
            visible = true;
            // A region past the tiles is hidden when all four corners lie inside one rounded tile,
            // since the quad then lies wholly within that tile.
            for (const QPainterPath& rounded : roundedPaths_) {
                bool inside = true;
                for (const Point& c : corners)
                    inside = inside && rounded.contains(QPointF(c.x, c.y));
                if (inside) {
                    visible = false;
                    break;
                }
            }
        }
        regions_[k]->hidden = !visible;
        // The actor layer of a hidden region is left as it was.
        if (!visible)
            continue;
        StageLayer& actor = *actors_[k];
        actor.opacity = opacity;
        setContents(actor, resolved.image);
        // The anchor is placed at the mapped moment.position, which the corners above are built
        // around.
        placeSquare(actor, mapping.v * s, anchor, mapping.map(moment.position));
        actor.transform = actorTransform;
    }
}

} // namespace pellowmar
