/*
 * Builds the motion plan of a free-route round. FreeRouteChoreography follows the snake route over
 * the stage and appends phases to a RoundPlanBuilder for the entrance, each act, each transition,
 * the return and the exit. Each of these calls makes a fresh Context from the stage, the
 * document's free route and the hero, which finds slot rectangles, the outfit of a slot's scene
 * and clip names of the form outfit_state. Nearly every phase shows one held frame, and jumps and
 * climbs add one 1/24 s phase per tick along their path. The builder's facing is shared state:
 * turns change it, and each held frame records it when appended.
 */
#include "performance/free-route-choreography.h"

#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellowmar {

using Route = PerformanceDocument::FreeRoute;

namespace {

// At 24 ticks a second, 12 ticks last 0.5 s.
double ticksToSeconds(std::int64_t ticks)
{
    // A negative count in a downloaded document would run the round backwards.
    return static_cast<double>(std::max<std::int64_t>(ticks, 0)) / 24;
}

int frameNumber(std::int64_t frame)
{
    // Clamped into int range: a negative frame shows as 0 and a very large one as the largest int.
    return static_cast<int>(std::clamp<std::int64_t>(frame, 0, std::numeric_limits<int>::max()));
}

// The pose of jump frame k (0 to 1) of an air record: poses[min(count - 1, floor(k x count))].
std::int64_t airPose(const Route::Air& air, double k)
{
    if (air.poses.empty())
        throw UnplayableRound("a jump without poses");
    const auto count = static_cast<double>(air.poses.size());
    // With 4 poses, k 0.5 gives floor(2) = index 2, and k 1 gives 4, which is capped to index 3.
    const auto j = static_cast<std::size_t>(std::min(count - 1, std::floor(k * count)));
    return air.poses[j];
}

double progress(std::int64_t i, std::int64_t n)
{
    // Runs from 0 on the first tick to 1 on the last: with n 5, tick 2 gives 0.5. A single tick
    // gives 0 rather than dividing by zero.
    return n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1);
}

} // namespace

// Holds references to the stage and route, so it lives only for the one call that builds it.
struct FreeRouteChoreography::Context {
    const RoundStage& stage;
    const Route& route;
    const SpriteHero* hero;
    double size;
    // side is derived from the stage size and scales the jump arcs and the body lift.
    double side;

    Context(const RoundStage& s, const Route& r, const SpriteHero* h)
        : stage(s)
        , route(r)
        , hero(h)
        , size(s.size)
        , side(s.size / 0.58)
    {
        // The contact, body centre and entry point are read at [0] and [1] below, so a wrong
        // length throws here rather than reading past the end.
        if (route.contact.size() != 2 || route.bodyCentre.size() != 2 || route.entrance.from.size() != 2)
            throw UnplayableRound("free route parameters");
    }

    const Rect& rect(int slot) const
    {
        if (slot < 0 || static_cast<std::size_t>(slot) >= stage.geometry.rects.size())
            throw UnplayableRound("a slot outside the stage");
        return stage.geometry.rects[static_cast<std::size_t>(slot)];
    }

    const std::string& outfit(int slot) const
    {
        const auto& keys = stage.composition.sceneKeys;
        if (slot < 0 || static_cast<std::size_t>(slot) >= keys.size())
            throw UnplayableRound("a slot without a scene");
        // The outfit is chosen by the scene key shown in the slot, not by the slot number.
        const auto it = route.outfits.find(keys[static_cast<std::size_t>(slot)]);
        if (it == route.outfits.end())
            throw UnplayableRound("a scene without an outfit");
        return it->second;
    }

    std::string clip(int slot, const std::string& state) const { return outfit(slot) + "_" + state; }

    Point contact(int slot) const
    {
        const Rect& r = rect(slot);
        // x is measured from the left edge and y up from the bottom edge: a rect at minX 100 and
        // width 200 with contact[0] 0.5 gives x 200.
        return {r.minX() + route.contact[0] * r.width(), r.maxY() - route.contact[1] * r.height()};
    }

    const SpriteRegistration* registration(const std::string& clip, std::int64_t frame) const
    {
        // Without a hero or with a negative frame there is no registration, so the lift and the
        // grip drop fall to 0.
        if (!hero || frame < 0)
            return nullptr;
        return hero->registration(clip, static_cast<std::size_t>(frame));
    }

    double lift(const std::string& clip, std::int64_t frame) const
    {
        const SpriteRegistration* r = registration(clip, frame);
        return r && r->airLift ? size * *r->airLift : 0;
    }

    // How far the anchor hangs below the hands in frame f of the slot's climb clip.
    double gripDrop(int slot, std::int64_t frame) const
    {
        const SpriteRegistration* r = registration(clip(slot, route.states.climb), frame);
        if (!r || r->anchor.size() < 2 || !r->grip || r->grip->size() < 2)
            return 0;
        // The drop is the vertical distance from grip to anchor in the frame, scaled by the
        // frame's display scale and the stage size.
        return size * r->displayScale * (r->anchor[1] - (*r->grip)[1]);
    }

    // A phase showing one fixed frame for its whole duration.
    void held(RoundPlanBuilder& builder, double duration, int slot, MotionPhase::Kind kind, Point at,
        const std::string& clip, std::int64_t frame, const SharedText& title, double opacity = 1) const
    {
        // Only what differs between held frames is kept per phase; the frame is
        // assembled when it is evaluated. Long rounds hold thousands of these,
        // and every one shares the document's title rather than copying it.
        struct Held {
            Point position;
            double facing;
            std::string clip;
            SharedText title;
            int frame;
            float opacity;
        };
        // The air lift is added to y and the builder's current facing is copied here, so a later
        // turn leaves phases already appended unchanged.
        Held held {{at.x, at.y + lift(clip, frame)}, builder.facing, clip, title, frameNumber(frame),
            static_cast<float>(opacity)};
        MotionPhase phase;
        phase.duration = duration;
        phase.slot = slot;
        phase.kind = kind;
        // The time argument is ignored: every moment of the phase shows the same frame.
        phase.evaluate = [held = std::move(held)](double) {
            HeroFrame shown;
            shown.position = held.position;
            shown.scale = {held.facing, 1};
            shown.clip = held.clip;
            shown.phase = held.title;
            shown.frame = held.frame;
            shown.opacity = held.opacity;
            return shown;
        };
        builder.append(std::move(phase));
    }

    void step(RoundPlanBuilder& builder, const Route::Step& step, int slot, MotionPhase::Kind kind, Point at,
        const std::string& clip) const
    {
        held(builder, ticksToSeconds(step.ticks), slot, kind, at, clip, step.pose, step.title);
    }

    void landing(RoundPlanBuilder& builder, int slot) const
    {
        // Each landing step stands on the slot's contact point with its jump clip.
        for (const Route::Step& s : route.landing)
            step(builder, s, slot, MotionPhase::Kind::brake, contact(slot), clip(slot, route.states.jump));
    }
};

FreeRouteChoreography::FreeRouteChoreography(std::shared_ptr<const PerformanceDocument> document,
    std::shared_ptr<const SpriteHero> hero)
    : document_(std::move(document))
    , hero_(std::move(hero))
{
}

std::vector<int> FreeRouteChoreography::route(const StageGeometry& geometry) const
{
    // An empty route gives an empty plan.
    if (!document_ || !document_->freeRoute)
        return {};
    return snakeRoute(geometry);
}

void FreeRouteChoreography::entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const Context c(*stage, freeRoute(), hero_.get());
    const Route::Entrance& entrance = c.route.entrance;
    const int s = stage->route.front();
    const Rect& r = c.rect(s);
    // The entry point uses the same convention as contact: fractions of the width from the left
    // and of the height up from the bottom.
    const Point from {r.minX() + entrance.from[0] * r.width(), r.maxY() - entrance.from[1] * r.height()};
    const std::string jumpClip = c.clip(s, c.route.states.jump);

    // One 1/24 s phase per fade tick with opacity rising: with 3 fade ticks the opacities are 0,
    // 0.5 and 1.
    for (std::int64_t i = 0; i < entrance.fadeTicks; ++i) {
        c.held(builder, 1.0 / 24, s, MotionPhase::Kind::brake, from, jumpClip, entrance.fadePose, entrance.title,
            progress(i, entrance.fadeTicks));
    }
    for (const Route::Step& step : entrance.crouch)
        c.step(builder, step, s, MotionPhase::Kind::launch, from, jumpClip);

    const std::int64_t n = entrance.air.ticks;
    if (n > 0) {
        const Point d = c.contact(s) - from;
        const double arc = 4 * entrance.air.arc * c.side;
        for (std::int64_t i = 0; i < n; ++i) {
            const double k = progress(i, n);
            // A straight line from the entry point to the contact plus an arc term 4 × arc × side
            // × k(1 - k), largest at k 0.5: arc 0.1 and side 100 add 10 there.
            const Point at {from.x + d.x * k, from.y + d.y * k + arc * k * (1 - k)};
            c.held(builder, 1.0 / 24, s, MotionPhase::Kind::cruise, at, jumpClip, airPose(entrance.air, k),
                entrance.title);
        }
    }
    c.landing(builder, s);
}

void FreeRouteChoreography::act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const Context c(*stage, freeRoute(), hero_.get());
    const Route::Act& act = c.route.act;
    // at() throws for an act index outside the route.
    const int s = stage->route.at(static_cast<std::size_t>(i));
    const std::string& outfit = c.outfit(s);
    const SpritePerformance* performance = nullptr;
    if (hero_) {
        const auto it = hero_->performances.find(outfit);
        if (it != hero_->performances.end())
            performance = &it->second;
    }
    if (!performance)
        throw UnplayableRound("an outfit without its performance");
    const Point at = c.contact(s);
    const std::string clip = c.clip(s, c.route.states.gesture);
    const auto perform = MotionPhase::Kind::perform;
    const auto& timing = performance->timing;

    // The lead and settle show gesture frame 0; the forward frames play 0, 1, 2 and so on, each
    // for its own timing.
    c.held(builder, ticksToSeconds(act.leadTicks), s, perform, at, clip, 0, act.leadTitle);
    for (std::size_t j = 0; j < timing.forward.size(); ++j)
        c.held(builder, ticksToSeconds(timing.forward[j]), s, perform, at, clip, static_cast<std::int64_t>(j),
            performance->name);
    // Return poses pair with the returning timings, and the shorter of the two lists sets how many
    // are shown.
    for (std::size_t j = 0; j < act.returnPoses.size() && j < timing.returning.size(); ++j)
        c.held(builder, ticksToSeconds(timing.returning[j]), s, perform, at, clip, act.returnPoses[j],
            performance->name);
    c.held(builder, ticksToSeconds(timing.settle), s, perform, at, clip, 0, act.settleTitle);
}

void FreeRouteChoreography::transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const Context c(*stage, freeRoute(), hero_.get());
    const auto index = static_cast<std::size_t>(i);
    // Transition i moves from route slot i to route slot i + 1.
    move(stage->route.at(index), stage->route.at(index + 1), c, builder);
}

void FreeRouteChoreography::move(int a, int b, const Context& c, RoundPlanBuilder& builder) const
{
    const Route& route = c.route;
    // The edge picks the move: top climbs, left or right jumps across, and any other edge jumps
    // down.
    const FlightEdge edge = c.stage.geometry.edge(a, b);
    const Point start = c.contact(a);
    const Point end = c.contact(b);

    if (edge == FlightEdge::top) {
        const Rect& upper = c.rect(b);
        const Route::Climb& climb = route.climb;
        const double xa = start.x;
        const double ya = start.y;
        // The lip lies at a fraction of the upper rect's height below its top.
        const double lip = upper.minY() + climb.lip * upper.height();
        const bool lipInside = upper.contains(Point {xa, lip});
        const auto stateClip = [&](int slot, const Route::Step& step) {
            return c.clip(slot, step.state ? *step.state : route.states.climb);
        };
        for (const Route::Step& step : climb.prepare)
            c.step(builder, step, a, MotionPhase::Kind::launch, start, stateClip(a, step));

        const std::int64_t reach = climb.reach.pose;
        // The hands stop at the lip, so the body hangs lower by the reach pose's grip drop, taken
        // from the upper slot's clip when the lip lies inside it and from the lower slot's
        // otherwise.
        const double hang = lip - c.gripDrop(lipInside ? b : a, reach);
        bool reached = false;
        for (std::int64_t i = 1; i <= climb.reach.ticks; ++i) {
            const double u = static_cast<double>(i) / static_cast<double>(climb.reach.ticks);
            // An easing that slows near the end: with 4 ticks, u 0.25 gives e 0.4375, and the last
            // tick reaches 1, the hang height. The loop starts at 1, so the first tick has already
            // moved.
            const double e = 2 * u - u * u;
            const double y = ya + (hang - ya) * e;
            // The phase moves to the upper slot once the hands, the body's y plus the grip drop,
            // enter the upper rect, and it never moves back.
            if (!reached && upper.contains(Point {xa, y + c.gripDrop(b, reach)}))
                reached = true;
            const int slot = reached ? b : a;
            c.held(builder, 1.0 / 24, slot, MotionPhase::Kind::cruise, {xa, y}, c.clip(slot, route.states.climb), reach,
                climb.reach.title);
        }
        for (const Route::Step& step : climb.hang) {
            // When the lip lies inside the upper rect, every hang step belongs to the upper slot.
            if (lipInside)
                reached = true;
            const int slot = reached ? b : a;
            // Each hang step keeps the hands on the lip, with y set by that pose's own grip drop.
            c.step(builder, step, slot, MotionPhase::Kind::brake, {xa, lip - c.gripDrop(slot, step.pose)},
                c.clip(slot, route.states.climb));
        }
        for (const Route::Step& step : climb.finish)
            c.step(builder, step, b, MotionPhase::Kind::brake, end, stateClip(b, step));
        return;
    }

    const bool across = edge == FlightEdge::left || edge == FlightEdge::right;
    if (across) {
        // +1 faces right and -1 left; the facing is set before the turn phase is appended, so the
        // turn shows the new facing.
        const double w = start.x < end.x ? 1 : -1;
        if (w != builder.facing) {
            builder.facing = w;
            c.held(builder, ticksToSeconds(route.moves.face.ticks), a, MotionPhase::Kind::launch, start,
                c.clip(a, route.states.jump), 0, route.moves.face.title);
        }
    }
    for (const Route::Step& step : route.moves.prepare)
        c.step(builder, step, a, MotionPhase::Kind::launch, start, c.clip(a, route.states.jump));

    const Route::Air& air = across ? route.moves.across : route.moves.down;
    const std::int64_t n = air.ticks;
    if (n > 0) {
        const Point d = end - start;
        const double arc = 4 * air.arc * c.side;
        const Rect& target = c.rect(b);
        // The body's offset used for the entry test is side times the product of the two
        // body-centre values.
        const double bodyLift = c.side * route.bodyCentre[0] * route.bodyCentre[1];
        bool entered = false;
        for (std::int64_t i = 0; i < n; ++i) {
            const double k = progress(i, n);
            const double x = start.x + d.x * k;
            // Across jumps move y linearly plus the arc; down jumps move y with k², slow at first
            // and faster near the end, plus the arc.
            const double y = across ? start.y + d.y * k + arc * k * (1 - k) : start.y + d.y * k * k + arc * k * (1 - k);
            if (!entered && target.contains(Point {x, y + bodyLift}))
                entered = true;
            // The phase moves to the target slot once the body point enters its rect, and stays
            // there.
            const int slot = entered ? b : a;
            c.held(builder, 1.0 / 24, slot, MotionPhase::Kind::cruise, {x, y}, c.clip(slot, route.states.jump),
                airPose(air, k), air.title);
        }
    }
    // Every jump ends with the landing steps in the target slot.
    c.landing(builder, b);
}

void FreeRouteChoreography::returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const Context c(*stage, freeRoute(), hero_.get());
    const auto& path = stage->returnPath;
    // Each pair of neighbouring slots is one move, so a path of one slot or none makes no move.
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        move(path[i], path[i + 1], c, builder);
    // After the return, a turn restores the facing the entrance had, shown at the last slot of the
    // path.
    if (builder.facing != builder.entranceFacing && !path.empty()) {
        builder.facing = builder.entranceFacing;
        const int z = path.back();
        c.held(builder, ticksToSeconds(c.route.turnBack.ticks), z, MotionPhase::Kind::brake, c.contact(z),
            c.clip(z, c.route.states.jump), 0, c.route.turnBack.title);
    }
}

void FreeRouteChoreography::exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const Context c(*stage, freeRoute(), hero_.get());
    const Route::Exit& exit = c.route.exit;
    const int s = stage->route.front();
    const Point at = c.contact(s);
    const std::string clip = c.clip(s, c.route.states.gesture);
    // The exit holds gesture frame 0 at the first route slot and then fades: with 2 fade ticks the
    // opacities are 1 and then 0.
    c.held(builder, ticksToSeconds(exit.holdTicks), s, MotionPhase::Kind::perform, at, clip, 0, exit.holdTitle, 1);
    for (std::int64_t i = 0; i < exit.fadeTicks; ++i)
        c.held(builder, 1.0 / 24, s, MotionPhase::Kind::perform, at, clip, 0, exit.fadeTitle,
            1 - progress(i, exit.fadeTicks));
}

} // namespace pellowmar
