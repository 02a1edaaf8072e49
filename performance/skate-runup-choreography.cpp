/*
 * Plans the skate-runup round on a 2×3 grid of equal square cells. An entrance hands the skater in
 * from beyond the first cell's left edge. Each of up to six acts rides one cell. Each transition
 * slides out past a cell edge and hands over just outside the next cell. The return either rides
 * back or, when unsolved, walks back carrying the board. Every move starts from currentOf, the
 * position, velocity and frame the builder's last entry ends on, so entries must follow the
 * entrance in order. The solved flag picks the bowl or a brake and cuts the route to two cells
 * when unsolved.
 */
#include "performance/skate-runup-choreography.h"

#include "content/performer.h"
#include "performance/document-performer.h"
#include "performance/story-pairs.h"
#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellowmar {

namespace {

using Kind = MotionPhase::Kind;
using Key = ChoreoPoseTrack::Key;

// One 24th of a second; hand-over and bridge entries last exactly one tick.
constexpr double tick = 1.0 / 24.0;
// The rail is 0.10714286 of the cell height above the ground line.
constexpr double railLine = 0.675 - 0.10714286;
// Where the walk back ends: just left of the board's spot.
constexpr double walkInEnd = 0.1 - 0.02857143;

// Looks up the built-in performer by id. nullptr makes isSolved return false and catScene return
// nullopt.
const Performer* rosterEntry()
{
    for (const Performer& performer : Performer::builtIn())
        if (performer.id == "skate-runup")
            return &performer;
    return nullptr;
}

// A cell of the stage: the rectangle and its ground line.
struct Cell {
    double minX = 0;
    double width = 0;
    double maxY = 0;
    double height = 0;

    // With maxY 300 and height 200, the ground is at 165 and the rail at about 186.43.
    double ground() const { return maxY - 0.675 * height; }
    double rail() const { return maxY - railLine * height; }
    // The point (f): a fraction of the width along the ground line.
    Point at(double f) const { return {minX + f * width, ground()}; }
};

Cell cellOf(const RoundStage& stage, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= stage.geometry.rects.size())
        throw UnplayableRound("skate-runup: slot outside the stage");
    const Rect& r = stage.geometry.rects[static_cast<std::size_t>(slot)];
    return {r.minX(), r.width(), r.maxY(), r.height()};
}

// What the last entry leaves: the frame, where the hero is and how fast.
struct Current {
    HeroFrame frame;
    Point point;
    Point velocity;
    double speed = 0;
    int frameIndex = 0;
};

// Evaluates the last entry at its own end. The entry must report a frame index and have a velocity
// function, and speed is the length of that velocity. Calling it before any entry exists throws.
Current currentOf(const RoundPlanBuilder& builder)
{
    if (builder.entries.empty())
        throw UnplayableRound("skate-runup: a move before the entrance");
    const MotionPhase& phase = builder.entries.back().phase;
    Current current;
    current.frame = phase.evaluate(phase.duration);
    if (!current.frame.frame || !phase.velocity)
        throw UnplayableRound("skate-runup: a phase without frame or velocity");
    current.point = current.frame.position;
    current.velocity = phase.velocity(phase.duration);
    current.speed = std::hypot(current.velocity.x, current.velocity.y);
    current.frameIndex = *current.frame.frame;
    return current;
}

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Runs along a straight line with speed paced from startSpeed to endSpeed; pacedTrajectory sets
// the duration.
ChoreoTrajectory ride(Point from, Point to, double startSpeed, double endSpeed)
{
    return pacedTrajectory(linePath(from, {to.x - from.x, to.y - from.y}), startSpeed, endSpeed);
}

// Walking on from a near stop first rides a short run-up of 0.08 of a side
// that brings the speed up; returns where the walk proper begins.
Point pickUpWalkingSpeed(const Current& now, double walking, double side, std::vector<ChoreoTrajectory>& segments)
{
    if (now.speed >= 0.5 * walking)
        return now.point;
    const Point started {now.point.x - 0.08 * side, now.point.y};
    segments.push_back(ride(now.point, started, now.speed, walking));
    return started;
}

// Same pacing as ride, but along easedRisePath between the two points.
ChoreoTrajectory risingRide(Point from, Point to, double startSpeed, double endSpeed)
{
    return pacedTrajectory(easedRisePath(from, {to.x - from.x, to.y - from.y}), startSpeed, endSpeed);
}

Point endOf(const ChoreoTrajectory& trajectory) { return trajectory.evaluator(trajectory.duration).position; }

void append(RoundPlanBuilder& builder, double duration, int slot, Kind kind, ChoreoTrajectory trajectory,
    ChoreoPoseTrack pose, std::string clip, std::string title)
{
    // Every entry of this choreography is appended with facing 1, so none of its phases turns the
    // hero.
    builder.facing = 1;
    builder.append(trackedPhase(duration, slot, kind, std::move(trajectory), std::move(pose), std::move(clip),
        std::move(title)));
}

void append(RoundPlanBuilder& builder, int slot, Kind kind, ChoreoTrajectory trajectory, ChoreoPoseTrack pose,
    std::string clip, std::string title)
{
    const double duration = trajectory.duration;
    append(builder, duration, slot, kind, std::move(trajectory), std::move(pose), std::move(clip), std::move(title));
}

// Frames 0 to 38, the 39 frames that requiredClips asks of carry_walk_left.
std::vector<int> strideFrames()
{
    std::vector<int> frames(39);
    for (int i = 0; i < 39; ++i)
        frames[static_cast<std::size_t>(i)] = i;
    return frames;
}

} // namespace

// solved stays fixed for the life of the object. It decides the route length, the entrance speed,
// act 1, transition 0's clip and the return.
SkateRunupChoreography::SkateRunupChoreography(std::shared_ptr<const SpriteHero> hero, bool solved)
    : hero_(std::move(hero))
    , solved_(solved)
{
}

const SpriteHero& SkateRunupChoreography::hero() const
{
    // The runtime builds this choreography only for an accepted hero; without
    // one the round is not played rather than failing the process.
    if (!hero_)
        throw UnplayableRound("skate-runup: no sprites");
    return *hero_;
}

// Solved only when swappedStoryPairs, given the roster story's scenes and pairs, reports exactly
// the set {0}. A missing roster entry or story counts as unsolved.
bool SkateRunupChoreography::isSolved(const std::vector<std::int64_t>& scenes)
{
    const Performer* performer = rosterEntry();
    if (!performer || !performer->story)
        return false;
    return swappedStoryPairs(performer->story->scenes, scenes, performer->story->pairs) == std::set<int> {0};
}

// The cat's scene is the roster entry's sixth scene ID; fewer than six IDs means there is no cat.
std::optional<std::int64_t> SkateRunupChoreography::catScene()
{
    const Performer* performer = rosterEntry();
    if (!performer || performer->sceneIDs.size() < 6)
        return std::nullopt;
    return performer->sceneIDs[5];
}

// Needs a whole 2×3 grid whose every rect is square within 2% of side = characterSize / 0.58. A
// characterSize of 58 gives side 100: width 101.5 passes, while 102 fails because 0.02 is not
// below 0.02.
bool SkateRunupChoreography::fits(const StageGeometry& geometry)
{
    if (!geometry.isWholeGrid({2, 3}))
        return false;
    const double side = geometry.characterSize() / 0.58;
    if (!(side > 0))
        return false;
    for (const Rect& r : geometry.rects) {
        if (!(std::abs(r.width() - side) / side < 0.02))
            return false;
        if (!(std::abs(r.height() - side) / side < 0.02))
            return false;
    }
    return true;
}

void SkateRunupChoreography::validateGeometry(const StageGeometry& geometry)
{
    if (!fits(geometry))
        throw PerformerGeometryError::unreachable("请统一使用小号或大号正方形小组件，不支持中号及混合尺寸。");
}

// Throws for a negative frame, a missing registration, an empty anchor or ink bounds that are not
// four values. Callers can then index anchor[0] and all four bounds.
const SpriteRegistration& SkateRunupChoreography::registration(const std::string& clip, int frame) const
{
    const SpriteRegistration* r = frame < 0 ? nullptr : hero().registration(clip, static_cast<std::size_t>(frame));
    if (!r || r->anchor.empty() || !r->inkBounds || r->inkBounds->size() != 4)
        throw UnplayableRound("skate-runup: a frame without its registration");
    return *r;
}

// The anchor x at which the frame's right ink edge sits 0.08 widths left of the cell, taking the
// drawn size as displayScale × 0.58 of the width. With displayScale 0.7241 and a right ink edge
// 0.2 right of the anchor, that is minX − 0.164 × width.
double SkateRunupChoreography::leftEdgeX(const RoundStage& stage, int slot, const std::string& clip, int frame) const
{
    const SpriteRegistration& r = registration(clip, frame);
    const Cell cell = cellOf(stage, slot);
    return cell.minX + (-0.08 - r.displayScale * 0.58 * ((*r.inkBounds)[2] - r.anchor[0])) * cell.width;
}

// The mirror of leftEdgeX: the anchor x at which the left ink edge sits 0.08 widths past the
// cell's right edge.
double SkateRunupChoreography::rightEdgeX(const RoundStage& stage, int slot, const std::string& clip, int frame) const
{
    const SpriteRegistration& r = registration(clip, frame);
    const Cell cell = cellOf(stage, slot);
    return cell.minX + (1 - r.displayScale * 0.58 * ((*r.inkBounds)[0] - r.anchor[0]) + 0.08) * cell.width;
}

std::vector<int> SkateRunupChoreography::route(const StageGeometry& geometry) const
{
    std::vector<int> snake = snakeRoute(geometry);
    // Without the bowl's speed the skater never gets past the second cell.
    if (!solved_ && snake.size() >= 3)
        snake.resize(2);
    return snake;
}

// A one-tick drift along the ground just outside the entering edge, on frame 0 of clip. It gives
// the following glide a point, a velocity and a clip to start from.
void SkateRunupChoreography::handOver(const RoundStage& stage, RoundPlanBuilder& builder, int slot, bool fromLeft,
    const std::string& clip, double speed) const
{
    const double x = fromLeft ? leftEdgeX(stage, slot, clip, 0) : rightEdgeX(stage, slot, clip, 0);
    append(builder, tick, slot, Kind::cruise,
        driftTrajectory({x, cellOf(stage, slot).ground()}, {fromLeft ? speed : -speed, 0}, tick),
        ChoreoPoseTrack::keys({{0, 0}}), clip, "格外接镜");
}

void SkateRunupChoreography::glide(
    const RoundStage& stage, RoundPlanBuilder& builder, int slot, double fraction, double endSpeed) const
{
    const Current now = currentOf(builder);
    const Point target = cellOf(stage, slot).at(fraction);
    // Skipped when already within 1e-4 sides of the target, so no zero-length ride is appended.
    if (!(distance(now.point, target) > stage.slotSide() * 1e-4))
        return;
    append(builder, slot, Kind::cruise, ride(now.point, target, now.speed, endSpeed),
        ChoreoPoseTrack::keys({{0, now.frameIndex}}), now.frame.clip, "滑入下一格");
}

void SkateRunupChoreography::slideOut(
    const RoundStage& stage, RoundPlanBuilder& builder, int slot, bool rightwards, const std::string& title) const
{
    const Current now = currentOf(builder);
    const double exitX = rightwards ? rightEdgeX(stage, slot, now.frame.clip, now.frameIndex)
                                    : leftEdgeX(stage, slot, now.frame.clip, now.frameIndex);
    const Point exitPoint {exitX, cellOf(stage, slot).ground()};
    // Rides at the current speed to the exit edge only if the skater has not reached it yet. The
    // exit x is measured with the current frame's ink.
    const bool before = rightwards ? now.point.x < exitX : now.point.x > exitX;
    if (before && distance(now.point, exitPoint) > stage.slotSide() * 1e-4)
        append(builder, slot, Kind::cruise, ride(now.point, exitPoint, now.speed, now.speed),
            ChoreoPoseTrack::keys({{0, now.frameIndex}}), now.frame.clip, title);
    // Always ends with a bridge, so a transition reads its speed and the next hand-over starts
    // from an entry that keeps the exit velocity.
    bridge(stage, builder, slot);
}

void SkateRunupChoreography::bridge(const RoundStage&, RoundPlanBuilder& builder, int slot) const
{
    // Extends the last velocity for one tick with the same frame held.
    const Current now = currentOf(builder);
    append(builder, tick, slot, Kind::cruise, driftTrajectory(now.point, now.velocity, tick),
        ChoreoPoseTrack::keys({{0, now.frameIndex}}), now.frame.clip, "格外接镜");
}

void SkateRunupChoreography::entrance(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    const double side = stage.slotSide();
    // Speeds and lengths are multiples of the slot side; a stage without a
    // proper side has no ride.
    if (!(side > 0) || !std::isfinite(side))
        throw UnplayableRound("skate-runup: a stage without a slot side");
    const int first = stage.route.at(0);
    handOver(stage, builder, first, true, "push_off_right", 0.62 * side);
    glide(stage, builder, first, 0.1, solved_ ? 0.62 * side : 0);
}

void SkateRunupChoreography::act(int i, const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    // Acts exist only for indices 0 to 5, and each needs its cell in the route.
    if (i < 0 || i > 5 || static_cast<std::size_t>(i) >= stage.route.size())
        throw UnplayableRound("skate-runup: act outside the route");
    const double side = stage.slotSide();
    const int n = stage.route[static_cast<std::size_t>(i)];
    const Cell cell = cellOf(stage, n);
    const Current now = currentOf(builder);
    const Point p = now.point;
    const double v = now.speed;

    switch (i) {
    case 0: {
        // Rides further (0.78 against 0.6) when solved and ends at 0.74 sides. The push-off keys
        // spread frames 0–72 over fixed fractions of the ride's duration.
        const ChoreoTrajectory t = ride(p, cell.at(solved_ ? 0.78 : 0.6), v, 0.74 * side);
        const double d = t.duration;
        append(builder, n, Kind::perform, t,
            ChoreoPoseTrack::keys({{0, 0}, {0.16 * d, 12}, {0.5 * d, 38}, {0.88 * d, 63}, {d, 72}}),
            "push_off_right", "两次蹬地出发");
        break;
    }
    case 1:
        if (solved_) {
            // The bowl's low point is 0.1 of the cell height below the ground line, on the side
            // away from maxY, at the middle of the cell.
            const Point b {cell.minX + 0.5 * cell.width, cell.maxY - 0.775 * cell.height};
            const ChoreoTrajectory drop = risingRide(p, b, v, 0.98 * side);
            append(builder, n, Kind::perform, drop, ChoreoPoseTrack::keys({{0, 0}, {drop.duration, 38}}),
                "bowl_drop_right", "下压进入碗池");
            const ChoreoTrajectory pump = risingRide(b, cell.at(0.9), 0.98 * side, 0.84 * side);
            append(builder, n, Kind::perform, pump, ChoreoPoseTrack::keys({{0, 0}, {pump.duration, 38}}),
                "bowl_pump_up_right", "泵动加速出碗");
        } else {
            // Brakes to a stop at 0.24 and holds 0.6 s there, reaching shrug frame 35 at the stop
            // and 72 at the end. A 0.8 s collect in place follows.
            const ChoreoTrajectory brake = ride(p, cell.at(0.24), v, 0);
            const double t1 = brake.duration;
            const ChoreoTrajectory stop = chainTrajectory({brake, driftTrajectory(endOf(brake), {0, 0}, 0.6)});
            append(builder, n, Kind::perform, stop,
                ChoreoPoseTrack::keys({{0, 0}, {t1, 35}, {stop.duration, 72}}), "brake_shrug_right",
                "速度不够，安全刹停");
            const Current stopped = currentOf(builder);
            append(builder, n, Kind::perform, driftTrajectory(stopped.point, {0, 0}, 0.8),
                ChoreoPoseTrack::keys({{0, 0}, {0.8, 55}}), "brake_collect_left", "抱起滑板，回去找助跑");
        }
        break;
    case 2: {
        const Point g1 = cell.at(0.31);
        const Point g2 = cell.at(0.73);
        const ChoreoTrajectory approach = ride(p, g1, v, v);
        const double ta = approach.duration;
        // The hop lasts the gap distance divided by the current speed, so the horizontal pace
        // carries through the air. With width 100 and v 50, the hop takes 42 / 50 = 0.84 s.
        const double th = (g2.x - g1.x) / v;
        const ChoreoTrajectory jump = chainTrajectory(
            {approach, hopTrajectory(g1, g2, th, 0.16 * side), ride(g2, cell.at(0.87), v, v)});
        append(builder, n, Kind::perform, jump,
            ChoreoPoseTrack::keys({{0, 0}, {ta, 19}, {ta + 0.5 * th, 33}, {ta + th, 48}, {jump.duration, 56}}),
            "gap_ollie_right", "借速度跃过缺口");
        break;
    }
    case 3: {
        const ChoreoTrajectory carve = ride(p, cell.at(0.12), v, 0.84 * side);
        append(builder, n, Kind::perform, carve, ChoreoPoseTrack::keys({{0, 0}, {carve.duration, 38}}), "carve_left",
            "沿落台向左压弯");
        break;
    }
    case 4: {
        // The hop rises a quarter of the rail-to-ground gap. The skater mounts leftward from 0.9
        // onto the rail at 0.65, slides to 0.4 ending at 0.76 sides, then hops down to 0.2 and
        // rides to 0.06.
        const double hopHeight = 0.25 * (cell.rail() - cell.ground());
        const Point r1 = cell.at(0.9);
        const Point r2 {cell.minX + 0.65 * cell.width, cell.rail()};
        const Point r3 {cell.minX + 0.4 * cell.width, cell.rail()};
        const Point r4 = cell.at(0.2);

        const ChoreoTrajectory approach = ride(p, r1, v, v);
        const double ta = approach.duration;
        const ChoreoTrajectory mount
            = chainTrajectory({approach, hopTrajectory(r1, r2, (r1.x - r2.x) / v, hopHeight)});
        append(builder, n, Kind::perform, mount, ChoreoPoseTrack::keys({{0, 0}, {ta, 2}, {mount.duration, 16}}),
            "rail_mount_left", "轻跳上栏");

        const ChoreoTrajectory slide = ride(r2, r3, v, 0.76 * side);
        append(builder, n, Kind::perform, slide, ChoreoPoseTrack::keys({{0, 0}, {slide.duration, 38}}),
            "rail_slide_left", "余光中滑栏");

        // The dismount hop keeps the 0.76-side slide speed across its horizontal run.
        const double th = (r3.x - r4.x) / (0.76 * side);
        const ChoreoTrajectory dismount = chainTrajectory(
            {hopTrajectory(r3, r4, th, hopHeight), ride(r4, cell.at(0.06), 0.76 * side, 0.76 * side)});
        append(builder, n, Kind::perform, dismount,
            ChoreoPoseTrack::keys({{0, 0}, {0.52 * th, 10}, {th, 20}, {dismount.duration, 38}}),
            "rail_dismount_left", "稳稳落地");
        break;
    }
    case 5: {
        // Times are fixed at 0.18 + 0.44 + 0.2 = 0.82 s, and the last pose key is at 0.82.
        // Distances scale with v, so with v = 60, k1 is 10.8 left of p and k2 a further 26.4 left.
        const Point k1 {p.x - 0.18 * v, p.y};
        const Point k2 {k1.x - 0.44 * v, p.y};
        const ChoreoTrajectory flip = chainTrajectory({driftTrajectory(p, {-v, 0}, 0.18),
            hopTrajectory(k1, k2, 0.44, 0.075 * side), driftTrajectory(k2, {-v, 0}, 0.2)});
        append(builder, n, Kind::perform, flip,
            ChoreoPoseTrack::keys({{0, 0}, {0.18, 17}, {0.4, 26}, {0.62, 47}, {0.82, 55}}), "kickflip_left",
            "滑行翻板");
        break;
    }
    default:
        break;
    }
}

void SkateRunupChoreography::transition(int i, const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    struct Entry {
        const char* clip;
        bool fromLeft;
        double fraction;
    };
    // Indexed by transition: the clip handed over into the next cell, the side it enters from and
    // the fraction it glides to. The first row has no clip of its own and takes the bowl drop or
    // the brake shrug by solved.
    static const Entry entries[] = {
        {nullptr, true, 0.1},
        {"gap_ollie_right", true, 0.11},
        {"carve_left", false, 0.94},
        {"rail_mount_left", false, 0.95},
        {"kickflip_left", false, 0.88},
    };
    const RoundStage& stage = *stagePtr;
    if (i < 0 || i > 4 || static_cast<std::size_t>(i) + 1 >= stage.route.size())
        throw UnplayableRound("skate-runup: transition outside the route");
    const int from = stage.route[static_cast<std::size_t>(i)];
    const int to = stage.route[static_cast<std::size_t>(i) + 1];
    const Entry& entry = entries[i];
    const std::string clip = entry.clip ? entry.clip : (solved_ ? "bowl_drop_right" : "brake_shrug_right");

    // Slides out rightwards for transitions 0–2 and leftwards after. The speed carried into the
    // next cell is whatever the slide-out and bridge leave.
    slideOut(stage, builder, from, i < 3, "滑出当前格");
    const double speed = currentOf(builder).speed;
    handOver(stage, builder, to, entry.fromLeft, clip, speed);
    glide(stage, builder, to, entry.fraction, speed);
}

void SkateRunupChoreography::returning(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    const double side = stage.slotSide();
    const int last = stage.route.at(stage.route.size() - 1);
    const int first = stage.route.at(0);

    if (solved_) {
        slideOut(stage, builder, last, false, "滑出猫的平台");
        handOver(stage, builder, first, true, "push_off_right", 0.76 * side);
        glide(stage, builder, first, 0.1, 0.62 * side);
        return;
    }

    // She walks with her board under her arm.
    const double walking = 0.65 * side;
    const double cycle = 0.49285714 * side;
    const std::string carry = "carry_walk_left";

    {
        const Current now = currentOf(builder);
        const Point out {leftEdgeX(stage, last, carry, 0), cellOf(stage, last).ground()};
        std::vector<ChoreoTrajectory> segments;
        const Point from = pickUpWalkingSpeed(now, walking, side, segments);
        segments.push_back(ride(from, out, walking, walking));
        const ChoreoTrajectory walk = chainTrajectory(std::move(segments));
        append(builder, last, Kind::cruise, walk, ChoreoPoseTrack::stride(strideFrames(), walk, now.point.x, cycle),
            carry, "抱板走出缺口格");
    }
    bridge(stage, builder, last);
    handOver(stage, builder, first, false, carry, walking);
    {
        const Current now = currentOf(builder);
        const Cell cell = cellOf(stage, first);
        const Point end {cell.minX + walkInEnd * cell.width, cell.ground()};
        std::vector<ChoreoTrajectory> segments;
        const Point from = pickUpWalkingSpeed(now, walking, side, segments);
        // The last 0.08 sides before walkInEnd slow from walking speed to zero.
        const Point slowing {end.x + 0.08 * side, end.y};
        segments.push_back(ride(from, slowing, walking, walking));
        segments.push_back(ride(slowing, end, walking, 0));
        const ChoreoTrajectory walk = chainTrajectory(std::move(segments));
        append(builder, first, Kind::cruise, walk,
            ChoreoPoseTrack::stride(strideFrames(), walk, now.point.x, cycle), carry, "抱板返回起点");
    }
    {
        const Current now = currentOf(builder);
        append(builder, first, Kind::perform, easedTrajectory(now.point, cellOf(stage, first).at(0.1), 0.8),
            ChoreoPoseTrack::keys({{0, 0}, {0.8, 55}}), "place_board_right", "放板准备下一轮");
    }
}

// Replays act 0 in the first cell and then slides out past that cell's right edge.
void SkateRunupChoreography::exit(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    act(0, stagePtr, builder);
    slideOut(*stagePtr, builder, stagePtr->route.at(0), true, "滑出晨光");
}

} // namespace pellowmar
