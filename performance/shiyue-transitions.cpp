// Moves between pictures: the lantern lift out of scene 707, the falls
// through the mirror of 703 and the puddle of 704, and the crossings (walk and
// hop sideways, float up or down) used everywhere else and on the way back.
#include "performance/shiyue-choreography.h"
#include "performance/shiyue-stage.h"
#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

using namespace shiyue;

namespace {

using Kind = MotionPhase::Kind;
using Occlusion = std::map<std::int64_t, std::string>;

double smoothstep(double u) { return u * u * (3 - 2 * u); }

} // namespace

// Picks one of three moves for the step from route[i] to route[i + 1], judged by the scene of the
// slot being left and the edge the two slots share. Leaving 707 through its top floats with
// continuing set, so the float starts from the last frame and skips the lantern-raising stills.
// Leaving 703 or 704 through the bottom falls. Every other pair crosses.
void ShiyueChoreography::transition(int i, const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    // The step needs a following slot, so the last index of the route is refused along with
    // negative ones.
    if (i < 0 || static_cast<std::size_t>(i) + 1 >= stage.route.size())
        throw UnplayableRound("shiyue: transition outside the route");
    const int a = stage.route[static_cast<std::size_t>(i)];
    const int b = stage.route[static_cast<std::size_t>(i) + 1];
    const std::int64_t c = sceneOf(stage, a);
    const FlightEdge e = stage.geometry.edge(a, b);
    if (c == 707 && e == FlightEdge::top)
        appendFloat(stage, builder, a, b, true, true);
    else if ((c == 703 || c == 704) && e == FlightEdge::bottom)
        appendFall(stage, builder, a, b);
    else
        appendCrossing(stage, builder, a, b);
}

// Drops the hero from where the last frame left it to the floor centre of b, one still per tick,
// then plays 18 ticks of landing that end on walk frame 0.
void ShiyueChoreography::appendFall(const RoundStage& stage, RoundPlanBuilder& builder, int a, int b) const
{
    const double side = stage.slotSide();
    const std::int64_t c = sceneOf(stage, a);
    const Point from = lastFrame(builder).position;
    const Point to = floorCentre(stage, b);
    // Ticks scale with the vertical drop at 46 per slot side, with at least 26. A drop of 1.5
    // sides gives round(69) = 69 ticks, and a drop of 0.3 sides gives 14, which is raised to 26.
    const int n = std::max(26, static_cast<int>(std::round(std::abs(to.y - from.y) / side * 46)));
    const std::string title = c == 703 ? "落进镜里的画" : "沉进月影";
    // The occlusion is keyed by the scene being left, so the lip of the mirror or puddle covers
    // the hero throughout the fall.
    const Occlusion occlusion {{c, c == 703 ? "mirror-lip" : "puddle-lip"}};
    const std::string hopA = clipOf(stage, a, "hop");
    const std::string hopB = clipOf(stage, b, "hop");
    const Rect& rectB = rectOf(stage, b);

    bool reached = false;
    for (int j = 1; j <= n; ++j) {
        // u runs from 1/n to exactly 1, so the last still of the loop sits on `to`.
        const double u = static_cast<double>(j) / n;
        // The fall speeds up: y follows u².
        const Point p {from.x + (to.x - from.x) * u, from.y + (to.y - from.y) * u * u};
        const int pose = u < 0.72 ? 4 : 5;
        // Once the body centre (p lifted by bodyCentreLift) is inside rect b, reached stays true.
        // From then on the stills belong to b and use b's hop clip, and they never switch back
        // even if a later point leaves the rect.
        if (!reached)
            reached = rectB.contains({p.x, p.y + bodyCentreLift(stage, hopB, pose)});
        const int slot = reached ? b : a;
        appendStill(builder, 1, slot, Kind::launch, {reached ? hopB : hopA, pose, p, title, occlusion});
    }

    appendStill(builder, 5, b, Kind::brake,
        {hopB, 6, to, sceneOf(stage, b) == 705 ? "落在浮叶上" : "落进倒置的雨巷"});
    appendStill(builder, 5, b, Kind::brake, {hopB, 7, to, "屈膝缓冲"});
    appendStill(builder, 2, b, Kind::brake, {hopB, 6, to, "起身"});
    appendStill(builder, 2, b, Kind::brake, {hopB, 0, to, "落稳"});
    appendStill(builder, 4, b, Kind::brake, {clipOf(stage, b, "walk"), 0, to, "落稳"});
}

// A top or bottom edge walks to the floor centre of a and then floats with the lantern raised
// first. A side edge walks, or hops leaf to leaf in 705, to an exit point and then hops to an
// entry point on b's floor line.
void ShiyueChoreography::appendCrossing(const RoundStage& stage, RoundPlanBuilder& builder, int a, int b) const
{
    const double side = stage.slotSide();
    const Point from = lastFrame(builder).position;
    const FlightEdge e = stage.geometry.edge(a, b);
    const Rect& rectA = rectOf(stage, a);
    const Rect& rectB = rectOf(stage, b);

    if (e == FlightEdge::top || e == FlightEdge::bottom) {
        appendWalk(stage, builder, from, floorCentre(stage, a), a, Kind::cruise, "走到中央");
        appendFloat(stage, builder, a, b, e == FlightEdge::top, false);
        return;
    }

    const bool right = rectB.midX() > rectA.midX();
    const bool leaves = sceneOf(stage, a) == 705;
    // Fractions of the rect width, chosen by direction. Going right, the exit is at 0.82 (0.56
    // from 705) and the landing is at 0.18; going left, the exit is at 0.18 (0.2 from 705) and the
    // landing is at 0.82. With minX 100 and width 200, going right outside 705 gives an exit x of
    // 264.
    const double exitFraction = right ? (leaves ? 0.56 : 0.82) : (leaves ? 0.2 : 0.18);
    const double entryFraction = right ? 0.18 : 0.82;
    const Point exitPoint {rectA.minX() + exitFraction * rectA.width(), floorLineOf(stage, a)};

    if (leaves) {
        // In the tea bowl the hero hops from leaf to leaf; leaves behind it are
        // skipped.
        for (double leaf : leafStops(right)) {
            const Point g = lastFrame(builder).position;
            // standing is the hero's offset from a's left edge in slot sides. A leaf is hopped to
            // only when it lies more than 0.01 ahead in the direction of travel.
            const double standing = (g.x - rectA.minX()) / side;
            if ((right && leaf > standing + 0.01) || (!right && leaf < standing - 0.01))
                appendHop(stage, builder, g, {rectA.minX() + leaf * rectA.width(), exitPoint.y}, a, a,
                    "跳到下一片叶", true);
        }
    } else {
        appendWalk(stage, builder, from, exitPoint, a, Kind::cruise, "走向下一格");
    }
    const Point landing {rectB.minX() + entryFraction * rectB.width(), floorLineOf(stage, b)};
    // The final hop always starts from exitPoint, whichever leaf or walk came last.
    appendHop(stage, builder, exitPoint, landing, a, b, "跳进下一幅画", true);
}

// Starts from the last frame when continuing, otherwise from a's floor centre after 15 ticks of
// lantern stills. Step counts follow the same rule as the fall: 46 ticks per side, at least 24.
void ShiyueChoreography::appendFloat(
    const RoundStage& stage, RoundPlanBuilder& builder, int a, int b, bool up, bool continuing) const
{
    const double side = stage.slotSide();
    const double size = stage.size;
    const Point from = continuing ? lastFrame(builder).position : floorCentre(stage, a);
    const bool intoInk = sceneOf(stage, b) == 708;

    Point target = floorCentre(stage, b);
    // Going into 708, the target is shifted so act 708's first climb frame can take over. x moves
    // by k times the first frame's centre offset from its anchor. y moves by the difference
    // between the first and last frames' fourth body bound, each measured from its anchor. For
    // example, k = 100 with offsets 0.3 and 0.1 puts the target 20 lower.
    if (intoInk) {
        // The float ends where the climb out of the ink pond begins: the first
        // climb frame's body centre over the floor centre, its feet as far
        // below the floor as the last frame's feet stand above it.
        const auto rows = hero().registrations.find("708_climb");
        if (rows == hero().registrations.end() || rows->second.empty())
            throw UnplayableRound("shiyue: the ink-pond climb has no registrations");
        const SpriteRegistration& first = rows->second.front();
        const SpriteRegistration& last = rows->second.back();
        if (first.anchor.size() < 2 || last.anchor.size() < 2 || !first.centre || first.centre->empty()
            || !first.bodyBounds || first.bodyBounds->size() < 4 || !last.bodyBounds || last.bodyBounds->size() < 4)
            throw UnplayableRound("shiyue: the ink-pond climb cannot be placed");
        const double k = size * first.displayScale;
        target = {target.x + k * ((*first.centre)[0] - first.anchor[0]),
            target.y - k * (((*first.bodyBounds)[3] - first.anchor[1]) - ((*last.bodyBounds)[3] - last.anchor[1]))};
    }

    const std::string floatA = clipOf(stage, a, "float");
    const std::string floatB = clipOf(stage, b, "float");
    const Rect& rectB = rectOf(stage, b);
    if (!continuing) {
        appendStill(builder, 2, a, Kind::launch, {floatA, 0, from, "举灯准备"});
        appendStill(builder, 7, a, Kind::launch, {floatA, 1, from, up ? "举起灯笼" : "举灯低头看"});
        appendStill(builder, 6, a, Kind::launch, {floatA, 2, from, "灯笼变亮"});
    }
    const Occlusion occlusion = intoInk ? Occlusion {{708, "ink-rim"}} : Occlusion {};

    bool reached = false;
    const auto slotFor = [&](Point p, int pose) {
        if (!reached)
            reached = rectB.contains({p.x, p.y + bodyCentreLift(stage, floatB, pose)});
        return reached ? b : a;
    };

    if (up) {
        // The hero rises 0.07 sides past the target and settles onto it.
        const Point over {target.x, target.y + 0.07 * side};
        const int n = std::max(24, static_cast<int>(std::round(std::abs(over.y - from.y) / side * 46)));
        for (int j = 1; j <= n; ++j) {
            const double w = smoothstep(std::min(static_cast<double>(j) / n, 1.0));
            const Point p {from.x + (over.x - from.x) * w, from.y + (over.y - from.y) * w};
            const int pose = floatPose(j);
            const int slot = slotFor(p, pose);
            appendStill(builder, 1, slot, Kind::launch, {slot == b ? floatB : floatA, pose, p, "被灯笼提起", occlusion});
        }
        for (int k = 1; k <= 8; ++k) {
            const double q = k / 8.0;
            const Point p {target.x, over.y + (target.y - over.y) * (q * q)};
            appendStill(builder, 1, b, Kind::brake, {floatB, 5, p, "轻轻落下", occlusion});
        }
    } else {
        const int n = std::max(24, static_cast<int>(std::round(std::abs(target.y - from.y) / side * 46)));
        for (int j = 1; j <= n; ++j) {
            const double w = smoothstep(std::min(static_cast<double>(j) / n, 1.0));
            // The downward float keeps from.x for every step, and only y eases toward the target.
            const Point p {from.x, from.y + (target.y - from.y) * w};
            const int pose = floatPose(j);
            const int slot = slotFor(p, pose);
            appendStill(builder, 1, slot, Kind::launch, {slot == b ? floatB : floatA, pose, p, "撑灯缓缓落下"});
        }
    }

    // Ends on pose 7 with the ink rim still occluding and skips the standing stills.
    if (intoInk) {
        // Act 708 continues from this pose.
        appendStill(builder, 5, b, Kind::brake, {floatB, 7, target, "探出墨池", occlusion});
        return;
    }
    appendStill(builder, 5, b, Kind::brake, {floatB, 6, target, "脚尖着地"});
    appendStill(builder, 6, b, Kind::brake, {floatB, 7, target, "放下灯笼"});
    appendStill(builder, 2, b, Kind::brake, {floatB, 0, target, "落稳"});
    appendStill(builder, 3, b, Kind::brake, {clipOf(stage, b, "walk"), 0, target, "站稳"});
}

// Crosses each consecutive pair of returnPath in order, never falling or lifting. It then walks to
// 0.42 of the last slot's width on its floor line, turns back to the entrance facing if needed,
// and holds 2 ticks. A one-slot path only walks.
void ShiyueChoreography::returning(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    const std::vector<int>& path = stage.returnPath;
    if (path.empty())
        throw UnplayableRound("shiyue: no way back");
    // The lift and the falls belong to the story; the way back only crosses.
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        appendCrossing(stage, builder, path[k], path[k + 1]);
    const int s = path.back();
    const Rect& r = rectOf(stage, s);
    const Point start {r.minX() + 0.42 * r.width(), floorLineOf(stage, s)};
    appendWalk(stage, builder, lastFrame(builder).position, start, s, Kind::brake, "回到起点");
    if (builder.facing != builder.entranceFacing)
        appendTurn(stage, builder, builder.entranceFacing, s, "转身望月", Kind::brake);
    appendStill(builder, 2, s, Kind::brake, {clipOf(stage, s, "walk"), 0, start, "站稳"});
}

} // namespace pellowmar
