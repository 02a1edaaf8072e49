/*
 * Plays the authored round of a performance document. `route` accepts only a stage with the
 * document's grid and lists every cell. Each phase list becomes MotionPhases whose closures
 * resolve, per tick, the pose frame, the visibility and a stage point through `tick`, `isVisible`,
 * `slot` and `point`. Environment loops, supporting actors and props become tracks bound to the
 * stage's scenes. Closures hold raw pointers into the document, so they also capture the document
 * pointer to keep it alive.
 */
#include "performance/document-choreography.h"

#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellowmar {

using Document = PerformanceDocument;

namespace {

const SpriteRegistration* registration(const SpriteHero* hero, const std::string& clip, std::int64_t frame)
{
    // A negative frame is refused before its cast to size_t, which would wrap it to a huge index.
    if (!hero || frame < 0)
        return nullptr;
    return hero->registration(clip, static_cast<std::size_t>(frame));
}

int frameNumber(std::int64_t frame)
{
    // Saturates instead of wrapping: a frame above INT_MAX reports INT_MAX.
    return static_cast<int>(std::clamp<std::int64_t>(frame, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

MotionPhase::Kind motionKind(Document::Kind kind)
{
    switch (kind) {
    case Document::Kind::cruise:
        return MotionPhase::Kind::cruise;
    case Document::Kind::brake:
        return MotionPhase::Kind::brake;
    case Document::Kind::perform:
        return MotionPhase::Kind::perform;
    case Document::Kind::launch:
        return MotionPhase::Kind::launch;
    }
    // Reached only for a value outside the four enumerators.
    return MotionPhase::Kind::perform;
}

std::optional<int> routeSlot(std::int64_t index, const RoundStage& stage)
{
    // Both the route position and the slot it names must exist; a route slot without a rectangle
    // counts as missing.
    if (index < 0 || index >= static_cast<std::int64_t>(stage.route.size()))
        return std::nullopt;
    const int slot = stage.route[static_cast<std::size_t>(index)];
    if (slot < 0 || static_cast<std::size_t>(slot) >= stage.geometry.rects.size())
        return std::nullopt;
    return slot;
}

} // namespace

DocumentChoreography::DocumentChoreography(std::shared_ptr<const PerformanceDocument> document,
    std::shared_ptr<const SpriteHero> hero)
    : document_(std::move(document))
    , hero_(std::move(hero))
{
}

std::vector<int> DocumentChoreography::route(const StageGeometry& geometry) const
{
    // The round is written for one grid; on any other stage its phases would
    // name panels that are not there.
    const auto grid = document_ && document_->round ? GridSize::fromText(document_->layout.grid) : std::nullopt;
    if (!grid || !(*grid == geometry.grid))
        return {};
    // A 3 × 4 grid gives slots 0 to 11. Rectangles beyond the cell count are accepted but never
    // routed.
    const std::int64_t cells = grid->rows * grid->columns;
    if (static_cast<std::int64_t>(geometry.rects.size()) < cells)
        return {};
    std::vector<int> slots;
    for (std::int64_t i = 0; i < cells; ++i)
        slots.push_back(static_cast<int>(i));
    return slots;
}

std::int64_t DocumentChoreography::tick(double t)
{
    // At 24 ticks per second, t = 0.5 gives tick 12. The 1e-7 lifts a product that lands just
    // below a whole number, such as 4.9999999, up to that number before flooring.
    const double value = std::floor(t * 24 + 1e-7);
    // Negative times and NaN give tick 0.
    if (!(value > 0))
        return 0;
    // Values near the int64 limit saturate rather than overflow the cast.
    return value >= 9e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
}

bool DocumentChoreography::isVisible(const Document::Opacity& opacity, std::int64_t frame, const std::string& clip,
    const SpriteHero* hero)
{
    // The registration is looked up only for the ink-dependent cases.
    const auto hasInk = [&] {
        const SpriteRegistration* r = registration(hero, clip, frame);
        return r && r->inkBounds.has_value();
    };
    if (std::holds_alternative<Document::Opacity::Visible>(opacity.value))
        return true;
    if (std::holds_alternative<Document::Opacity::Hidden>(opacity.value))
        return false;
    if (std::holds_alternative<Document::Opacity::Ink>(opacity.value))
        return hasInk();
    const auto& window = std::get<Document::Opacity::Window>(opacity.value);
    // The sum is widened to 128 bits so that base + frame cannot overflow. The window is
    // half-open: with base 10 and frame 5, shown is 15, visible when from <= 15 < to.
    const __int128 shown = static_cast<__int128>(window.base) + frame;
    return window.from <= shown && shown < window.to && (!window.ink || hasInk());
}

std::optional<int> DocumentChoreography::slot(const Document::SceneReference& reference, const RoundStage& stage)
{
    if (const auto* index = std::get_if<Document::SceneReference::Index>(&reference.value))
        return routeSlot(index->index, stage);
    // A scene key resolves to the index of its first match in sceneKeys, which must also have a
    // rectangle.
    const auto& key = std::get<Document::SceneReference::Scene>(reference.value).key;
    const auto& keys = stage.composition.sceneKeys;
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end())
        return std::nullopt;
    const auto cell = static_cast<std::size_t>(found - keys.begin());
    if (cell >= stage.geometry.rects.size())
        return std::nullopt;
    return static_cast<int>(cell);
}

std::optional<Point> DocumentChoreography::point(const Document::Placement& placement, std::int64_t frame,
    const std::string& clip, const RoundStage& stage, const SpriteHero* hero)
{
    const auto at = slot(placement.at, stage);
    if (!at)
        return std::nullopt;
    const Rect& rect = stage.geometry.rects[static_cast<std::size_t>(*at)];
    // The panel side is derived from the character size: a size of 58 gives a side of 100.
    const double side = stage.size / 0.58;
    if (std::holds_alternative<Document::Anchor::Center>(placement.anchor.value))
        return Point {rect.minX() + side / 2, rect.maxY() - side / 2};
    const SpriteRegistration* r = nullptr;
    // A Frame anchor reads the registration of the named clip and pose, not of the frame being
    // drawn.
    if (const auto* named = std::get_if<Document::Anchor::Frame>(&placement.anchor.value))
        r = registration(hero, named->clip, named->pose);
    else
        r = registration(hero, clip, frame);
    if (!r || !r->widgetAnchor || r->widgetAnchor->size() < 2)
        return std::nullopt;
    const double ax = (*r->widgetAnchor)[0];
    const double ay = (*r->widgetAnchor)[1];
    // Anchor fractions scale the side from minX and from maxY. With ax 0.25, ay 0.5 and side 100,
    // this gives (minX + 25, maxY - 50).
    return Point {rect.minX() + ax * side, rect.maxY() - ay * side};
}

HeroFrame DocumentChoreography::heroFrame(const Document::Phase& phase, const RoundStage& stage,
    const SpriteHero* hero, double t)
{
    const std::int64_t frame = phase.pose.frame(tick(t));
    const bool shown = isVisible(phase.opacity, frame, phase.clip, hero);
    // Only a hidden phase may switch to `hiddenPosition`, and only when one is given.
    const Document::Placement& placement
        = shown ? phase.position : (phase.hiddenPosition ? *phase.hiddenPosition : phase.position);
    HeroFrame result;
    result.clip = phase.clip;
    result.phase = phase.title;
    result.frame = frameNumber(frame);
    result.opacity = shown ? 1 : 0;
    result.clipToPanels = phase.clipToPanels;
    result.clipToSlot = phase.clipToSlot;
    if (const auto resolved = point(placement, frame, phase.clip, stage, hero)) {
        result.position = *resolved;
    } else {
        result.opacity = 0;
        if (const auto home = routeSlot(phase.index, stage))
            result.position = stage.geometry.rects[static_cast<std::size_t>(*home)].centre();
    }
    return result;
}

SupportingActor DocumentChoreography::actorFrame(const Document::Actor& actor, std::int64_t scene,
    const RoundStage& stage, const SpriteHero* hero, double t)
{
    const std::int64_t frame = actor.pose.frame(tick(t));
    SupportingActor result;
    result.id = actor.id;
    result.scene = scene;
    result.clip = actor.clip;
    result.frame = frameNumber(frame);
    result.facing = 1;
    result.visibleWithoutHero = actor.visibleWithoutHero;
    const auto resolved = point(actor.position, frame, actor.clip, stage, hero);
    result.position = resolved.value_or(Point {});
    // An actor is opaque only when its placement resolved and its opacity rule shows the frame.
    result.opacity = resolved && isVisible(actor.opacity, frame, actor.clip, hero) ? 1 : 0;
    return result;
}

void DocumentChoreography::phases(const std::vector<Document::Phase>& list, const RoundStagePtr& stage,
    RoundPlanBuilder& builder) const
{
    for (const Document::Phase& phase : list) {
        const auto slot = routeSlot(phase.index, *stage);
        // Caught by buildRoundPlan, which then returns an empty plan for the whole round.
        if (!slot)
            throw UnplayableRound("a phase names a panel the stage does not have");
        MotionPhase motion;
        // Negative tick counts give zero-length phases; 36 ticks give 1.5 s.
        motion.duration = static_cast<double>(std::max<std::int64_t>(phase.ticks, 0)) / 24;
        motion.slot = *slot;
        motion.kind = motionKind(phase.kind);
        // The phase lives inside the shared document, which the closure keeps alive.
        motion.evaluate = [document = document_, hero = hero_, stage, phase = &phase](double t) {
            return heroFrame(*phase, *stage, hero.get(), t);
        };
        builder.append(std::move(motion));
    }
}

void DocumentChoreography::entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    // Set before any phase so the driver records it as the entrance facing.
    builder.facing = 1.0;
    phases(document_->round->entrance, stage, builder);
}

void DocumentChoreography::act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const auto& acts = document_->round->acts;
    // Route positions without an authored act append nothing; the transitions below behave the
    // same way.
    if (i >= 0 && static_cast<std::size_t>(i) < acts.size())
        phases(acts[static_cast<std::size_t>(i)], stage, builder);
}

void DocumentChoreography::transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const auto& transitions = document_->round->transitions;
    if (i >= 0 && static_cast<std::size_t>(i) < transitions.size())
        phases(transitions[static_cast<std::size_t>(i)], stage, builder);
}

void DocumentChoreography::returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    phases(document_->round->returning, stage, builder);
}

void DocumentChoreography::exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    phases(document_->round->exit, stage, builder);
}

std::vector<ChoreoEnvironmentTrack> DocumentChoreography::environmentTracks(const RoundStagePtr&, const RoundPlan&) const
{
    std::vector<ChoreoEnvironmentTrack> tracks;
    if (!document_->environment)
        return tracks;
    for (const auto& loop : *document_->environment)
        tracks.push_back({ChoreoPatchTrack {loop.patch, loop.states, 0, loop.fps}, {}});
    return tracks;
}

std::vector<ChoreoActorTrack> DocumentChoreography::actorTracks(const RoundStagePtr& stage, const RoundPlan&) const
{
    std::vector<ChoreoActorTrack> tracks;
    for (const Document::Actor& actor : document_->actors) {
        // An actor tied to a scene this stage does not show has nowhere to be.
        const auto cell = slot(actor.scene, *stage);
        // The cell must also index `composition.scenes`, which supplies the scene number the track
        // is tied to.
        if (!cell || static_cast<std::size_t>(*cell) >= stage->composition.scenes.size())
            continue;
        const std::int64_t scene = stage->composition.scenes[static_cast<std::size_t>(*cell)];
        ChoreoActorTrack track;
        track.id = actor.id;
        // At 24 ticks per second, a startTick of 48 starts the track at 2 s.
        track.start = static_cast<double>(actor.startTick) / 24;
        track.duration = static_cast<double>(actor.ticks) / 24;
        track.evaluate = [document = document_, hero = hero_, stage, actor = &actor, scene](double t) {
            return actorFrame(*actor, scene, *stage, hero.get(), t);
        };
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::vector<ChoreoPropTrack> DocumentChoreography::propTracks(const RoundStagePtr& stage, const RoundPlan&) const
{
    std::vector<ChoreoPropTrack> tracks;
    if (!document_->props)
        return tracks;
    for (const Document::Prop& prop : *document_->props) {
        const auto cell = slot(prop.scene, *stage);
        // A prop without keys produces no track.
        if (!cell || static_cast<std::size_t>(*cell) >= stage->composition.scenes.size() || prop.keys.empty())
            continue;
        ChoreoPropTrack track;
        track.id = prop.id;
        track.scene = stage->composition.scenes[static_cast<std::size_t>(*cell)];
        track.image = prop.image;
        track.width = prop.width;
        track.front = prop.front;
        bool complete = true;
        for (const auto& key : prop.keys) {
            // Each key must have exactly eight values to fill the fixed Key. One malformed key
            // drops the whole prop rather than leaving a partial track.
            if (key.size() != 8) {
                complete = false;
                break;
            }
            ChoreoPropTrack::Key values {};
            std::copy(key.begin(), key.end(), values.begin());
            track.keys.push_back(values);
        }
        if (complete)
            tracks.push_back(std::move(track));
    }
    return tracks;
}

} // namespace pellowmar
