// Turning, walking and hopping, each a run of still phases with one drawn
// frame per tick.
#include "performance/shiyue-choreography.h"
#include "performance/shiyue-stage.h"
#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

using namespace shiyue;

namespace {

using Kind = MotionPhase::Kind;

// The pose word of a clip name: the second component split at "_", empty
// components dropped ("walk" of "703_walk", "grasp" of "707_grasp").
std::string poseOf(const std::string& clip)
{
    // Leading or repeated underscores add no empty part, so "_703__walk" still yields "walk". A
    // name with fewer than two parts is unplayable.
    std::vector<std::string> parts;
    std::string part;
    for (char ch : clip) {
        if (ch == '_') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    if (parts.size() < 2)
        throw UnplayableRound("shiyue: a clip name without a pose");
    return parts[1];
}

// Frame 3, 4 or 5 of the hop clip for the flight progress u; a short hop
// shows frame 4 throughout.
int flightPose(double length, double u)
{
    // length is measured in slot sides. For longer hops, u below 1/3 gives 3, below 2/3 gives 4,
    // and 5 after that; the min keeps u = 1 at 5.
    if (length < 0.3)
        return 4;
    return 3 + std::min(static_cast<int>(3 * u), 2);
}

} // namespace

// builder.facing is updated first, so later stills inherit it. The last pose and frame are shown
// mirrored for three ticks, keeping position and occlusion. The clip is rebuilt from this slot's
// scene.
void ShiyueChoreography::appendTurn(const RoundStage& stage, RoundPlanBuilder& builder, double facing, int slot,
    const std::string& title, MotionPhase::Kind kind) const
{
    const HeroFrame last = lastFrame(builder);
    builder.facing = facing;
    appendStill(builder, 3, slot, kind,
        {clipOf(stage, slot, poseOf(last.clip)), last.frame.value_or(0), last.position, title, last.occlusion, 1,
            facing});
}

void ShiyueChoreography::appendWalk(const RoundStage& stage, RoundPlanBuilder& builder, Point from, Point to, int slot,
    MotionPhase::Kind kind, const std::string& title) const
{
    const double side = stage.slotSide();
    const HeroFrame last = lastFrame(builder);
    const std::string walkClip = clipOf(stage, slot, "walk");
    // The hero steps out of an act pose into its standing pose before it walks.
    if (last.clip.ends_with("_act") && std::hypot(to.x - from.x, to.y - from.y) > 0.01 * side)
        appendStill(builder, 2, slot, kind, {walkClip, 0, from, title});
    // No walk happens below 0.001 of a side in x, although the step-out still above may already
    // have been added.
    const double dx = to.x - from.x;
    if (!(std::abs(dx) > 0.001 * side))
        return;
    const double d = dx > 0 ? 1 : -1;
    if (d != builder.facing)
        appendTurn(stage, builder, d, slot, "转身", Kind::launch);
    // Ticks scale with distance: 0.44 of a side takes 24 ticks, and there are at least 4. Example:
    // 0.22 sides gives 12. The frame formula cycles walk frames 1 to 6: i 0 to 2 show 1, and i 3
    // and 4 show 2.
    const int n = std::max(4, static_cast<int>(std::round(std::abs(dx) / side / 0.44 * 24)));
    for (int i = 0; i < n; ++i) {
        const Point p {from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n};
        appendStill(builder, 1, slot, kind, {walkClip, (10 * i) / 24 % 6 + 1, p, title});
    }
    // The loop stops one step short of the target, so this standing still lands exactly on it.
    appendStill(builder, 2, slot, kind, {walkClip, 0, to, title});
}

void ShiyueChoreography::appendHop(const RoundStage& stage, RoundPlanBuilder& builder, Point from, Point to, int a,
    int b, const std::string& title, bool settle) const
{
    const double side = stage.slotSide();
    const double size = stage.size;
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (std::abs(dx) > 0.001 * side) {
        const double d = dx > 0 ? 1 : -1;
        if (d != builder.facing)
            appendTurn(stage, builder, d, a, "转身", Kind::launch);
    }

    const std::string hopA = clipOf(stage, a, "hop");
    const std::string hopB = clipOf(stage, b, "hop");
    const Rect& rectA = rectOf(stage, a);
    const Rect& rectB = rectOf(stage, b);
    // Take-off is always five stills in slot a, 13 ticks in all.
    appendStill(builder, 2, a, Kind::launch, {hopA, 0, from, "站稳准备"});
    appendStill(builder, 2, a, Kind::launch, {hopA, 6, from, "屈膝"});
    appendStill(builder, 5, a, Kind::launch, {hopA, 1, from, "蓄力"});
    appendStill(builder, 2, a, Kind::launch, {hopA, 6, from, "伸膝"});
    appendStill(builder, 2, a, Kind::launch, {hopA, 2, from, "蹬地"});

    const double length = std::hypot(dx, dy) / side;
    // Flight uses 38 ticks per side of distance and at least 9. Example: 0.5 sides gives 19.
    const int n = std::max(9, static_cast<int>(std::round(length * 38)));

    // The arc rises half of any climb plus 0.07 sides, lowered by factors of
    // 0.85 until the standing figure stays under the lower of the two top edges.
    const double ceiling = std::min(rectA.maxY(), rectB.maxY()) - 0.01 * side;
    // Example: a climb of 0.4 sides starts at h = 0.27 sides. A drop adds nothing to the base of
    // 0.07 sides.
    double h = side * (std::max(dy, 0.0) / side * 0.5 + 0.07);
    for (;;) {
        bool fails = false;
        // Samples 21 points of the parabola, using a's hop clip before the midpoint and b's after
        // it. A sample fails if the body's height, or the contact reach plus 0.05, rises above the
        // ceiling.
        for (int j = 0; j <= 20 && !fails; ++j) {
            const double u = j / 20.0;
            const SpriteRegistration& r = registration(u < 0.5 ? hopA : hopB, flightPose(length, u));
            const double y = from.y + dy * u + 4 * h * u * (1 - u);
            const double body = size * r.displayScale * 2 * (r.anchor[1] - (*r.centre)[1]);
            double extent = std::max(body, 0.0);
            if (r.contact) {
                if (r.contact->size() < 2)
                    throw UnplayableRound("shiyue: a contact without two numbers");
                extent = std::max(body, size * r.displayScale * (r.anchor[1] - (*r.contact)[1] + 0.05));
            }
            fails = y + extent > ceiling;
        }
        if (!fails)
            break;
        // Once shrinking reaches 0.005 of a side, the arc is dropped entirely, which guarantees
        // the loop ends.
        if (h <= 0.005 * side) {
            h = 0;
            break;
        }
        h = 0.85 * h;
    }

    bool reached = false;
    for (int i = 1; i <= n; ++i) {
        const double u = static_cast<double>(i) / n;
        const Point p {from.x + dx * u, from.y + dy * u + 4 * h * u * (1 - u)};
        const int pose = flightPose(length, u);
        int slot = a;
        // Between two slots, phases switch to slot b once the body centre lies inside b's
        // rectangle, and they never switch back.
        if (a == b) {
            slot = a;
        } else {
            if (!reached)
                reached = rectB.contains({p.x, p.y + bodyCentreLift(stage, hopB, pose)});
            slot = reached ? b : a;
        }
        appendStill(builder, 1, slot, Kind::launch, {slot == a ? hopA : hopB, pose, p, title});
    }

    const std::string walkB = clipOf(stage, b, "walk");
    // Landing shows three ticks of frame 6, then frame 7. A settling hop adds rising stills and
    // ends standing in the walk clip; otherwise the hop ends on frame 7.
    appendStill(builder, 3, b, Kind::brake, {hopB, 6, to, "落地"});
    appendStill(builder, settle ? 3 : 2, b, Kind::brake, {hopB, 7, to, "缓冲"});
    if (settle) {
        appendStill(builder, 2, b, Kind::brake, {hopB, 6, to, "起身"});
        appendStill(builder, 2, b, Kind::brake, {hopB, 0, to, "落稳"});
        appendStill(builder, 3, b, Kind::brake, {walkB, 0, to, "站稳"});
    }
}

} // namespace pellowmar
