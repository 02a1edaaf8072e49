/*
 * Builds the skater's motion from small value pieces: paths with an arc-length table, trajectories
 * that give position, velocity and acceleration at a local time, and pose tracks that give a
 * sprite frame. A path is ridden by pacedTrajectory, segments are joined by chainTrajectory, and
 * trackedPhase pairs one trajectory with a pose track into a MotionPhase; stride reads the same
 * trajectory to pick frames by distance. Every closure captures its inputs by value, so a built
 * phase depends on nothing outside it. Each violated precondition goes through require and throws
 * UnplayableRound.
 */
#include "performance/skate-runup-motion.h"

#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace pellowmar {

namespace {

// The quintic smoothstep and its first two derivatives.
double smoother(double u) { return 10 * u * u * u - 15 * u * u * u * u + 6 * u * u * u * u * u; }
// First derivative, 30u²(1-u)²; it is zero at u = 0 and u = 1, so eased moves start and end at
// rest.
double smootherSlope(double u) { return 30 * u * u * (1 - u) * (1 - u); }
double smootherBend(double u) { return 60 * u * (1 - u) * (1 - 2 * u); }

void require(bool condition, const char* what)
{
    if (!condition)
        throw UnplayableRound(what);
}

} // namespace

ChoreoPath linePath(Point from, Point delta)
{
    // Simpson's rule on a constant speed returns that speed, so the length is just |delta|: delta
    // (3, 4) gives 5.
    const double speed = std::hypot(delta.x, delta.y);
    // One Simpson step over the constant speed.
    const double length = (1.0 - 0.0) / 6 * (speed + 4 * speed + speed);
    require(std::isfinite(length) && length > 0, "skate-runup: a line of no length");
    ChoreoPath path;
    path.at = [from, delta](double u) {
        return ChoreoKinematics {{from.x + delta.x * u, from.y + delta.y * u}, delta, {0, 0}};
    };
    // Two entries suffice because the speed is constant: u = 0 maps to 0 and u = 1 to the full
    // length.
    path.arcLengths = {0, length};
    return path;
}

ChoreoPath easedRisePath(Point from, Point delta)
{
    const double dx = delta.x;
    const double dy = delta.y;
    // Speed in the path parameter: x changes at dx per unit u, y at dy times the smoothstep slope.
    const auto speed = [dx, dy](double u) { return std::hypot(dx, dy * smootherSlope(u)); };
    std::vector<double> lengths(257);
    lengths[0] = 0;
    // lengths[k] holds the arc length at u = k/256, summed step by step with Simpson's rule. A
    // purely vertical rise still gets a positive length because the slope is nonzero inside the
    // interval.
    for (int k = 0; k < 256; ++k) {
        const double a = k / 256.0;
        const double b = (k + 1) / 256.0;
        const double m = (a + b) / 2;
        lengths[static_cast<std::size_t>(k) + 1]
            = lengths[static_cast<std::size_t>(k)] + (b - a) / 6 * (speed(a) + 4 * speed(m) + speed(b));
    }
    require(std::isfinite(lengths.back()) && lengths.back() > 0, "skate-runup: a rise of no length");
    ChoreoPath path;
    path.at = [from, dx, dy](double u) {
        return ChoreoKinematics {{from.x + dx * u, from.y + dy * smoother(u)}, {dx, dy * smootherSlope(u)},
            {0, dy * smootherBend(u)}};
    };
    path.arcLengths = std::move(lengths);
    return path;
}

ChoreoTrajectory pacedTrajectory(const ChoreoPath& path, double startSpeed, double endSpeed)
{
    // One speed may be zero (starting from rest or braking to a stop) as long as the sum is
    // positive.
    require(std::isfinite(startSpeed) && std::isfinite(endSpeed) && startSpeed + endSpeed > 0,
        "skate-runup: speeds that never move");
    const double total = path.length();
    // The eased speed profile averages (startSpeed + endSpeed) / 2, so a 100-point path from 0 to
    // 50 lasts 4.
    const double duration = 2 * total / (startSpeed + endSpeed);
    require(std::isfinite(duration) && duration > 0, "skate-runup: a ride of no duration");
    ChoreoTrajectory trajectory;
    trajectory.duration = duration;
    trajectory.evaluator = [path, startSpeed, endSpeed, total, duration](double t) {
        const double u = t / duration;
        const double dv = endSpeed - startSpeed;
        // The speed follows the cubic smoothstep 3u² - 2u³, so the tangential acceleration is zero
        // at both ends.
        const double speed = startSpeed + dv * u * u * (3 - 2 * u);
        // Distance is the time integral of the speed. At u = 1 it equals duration × (startSpeed +
        // endSpeed) / 2, which is exactly `total`.
        const double s = duration * (startSpeed * u + dv * (u * u * u - u * u * u * u / 2));
        const ChoreoPathSample sample = ChoreoTrajectory::sample(path, s, total);
        // The time derivative of the speed.
        const double rate = 6 * dv * u * (1 - u) / duration;
        const Point tangent = sample.tangent;
        // The centripetal part, speed² × curvature, acts along the left normal (-tangent.y,
        // tangent.x).
        const double bend = speed * speed * sample.curvature;
        return ChoreoKinematics {sample.position, {tangent.x * speed, tangent.y * speed},
            {tangent.x * rate + -tangent.y * bend, tangent.y * rate + tangent.x * bend}};
    };
    return trajectory;
}

ChoreoTrajectory driftTrajectory(Point from, Point velocity, double duration)
{
    ChoreoTrajectory trajectory;
    trajectory.duration = duration;
    trajectory.evaluator = [from, velocity](double t) {
        return ChoreoKinematics {{from.x + velocity.x * t, from.y + velocity.y * t}, velocity, {0, 0}};
    };
    return trajectory;
}

ChoreoTrajectory easedTrajectory(Point from, Point to, double duration)
{
    const Point d {to.x - from.x, to.y - from.y};
    ChoreoTrajectory trajectory;
    trajectory.duration = duration;
    trajectory.evaluator = [from, d, duration](double t) {
        const double u = t / duration;
        const double e = smoother(u);
        // Chain rule: each derivative order divides by the duration once more.
        const double slope = smootherSlope(u) / duration;
        const double bend = smootherBend(u) / (duration * duration);
        return ChoreoKinematics {
            {from.x + d.x * e, from.y + d.y * e}, {d.x * slope, d.y * slope}, {d.x * bend, d.y * bend}};
    };
    return trajectory;
}

ChoreoTrajectory hopTrajectory(Point from, Point to, double duration, double height)
{
    require(std::isfinite(duration) && duration > 0, "skate-runup: a hop of no duration");
    const Point displacement {to.x - from.x, to.y - from.y};
    ChoreoTrajectory trajectory;
    trajectory.duration = duration;
    trajectory.evaluator = [from, displacement, duration, height](double t) {
        return ChoreoTrajectory::hop(t, duration, from, displacement, height);
    };
    return trajectory;
}

ChoreoTrajectory chainTrajectory(std::vector<ChoreoTrajectory> segments)
{
    require(!segments.empty(), "skate-runup: an empty chain");
    // ends[k] is the cumulative time at which segment k finishes.
    std::vector<double> ends;
    double total = 0;
    for (const ChoreoTrajectory& segment : segments) {
        total += segment.duration;
        ends.push_back(total);
    }
    require(std::isfinite(total) && total > 0, "skate-runup: a chain of no duration");
    ChoreoTrajectory trajectory;
    trajectory.duration = total;
    // A single segment keeps its own evaluator and skips the lookup.
    if (segments.size() == 1) {
        trajectory.evaluator = segments.front().evaluator;
        return trajectory;
    }
    trajectory.evaluator = [segments = std::move(segments), ends = std::move(ends)](double t) {
        // upper_bound finds the first end strictly after t. With durations 2 and 3, ends are {2,
        // 5}, and t = 2 goes to segment 1 at local time 0. A t of 5 or more falls to the last
        // segment, and its local time is clamped to 3.
        const auto found = std::upper_bound(ends.begin(), ends.end(), t);
        const std::size_t k = found == ends.end() ? ends.size() - 1 : static_cast<std::size_t>(found - ends.begin());
        const double begin = k == 0 ? 0 : ends[k - 1];
        const double local = std::clamp(k == 0 ? t : t - begin, 0.0, segments[k].duration);
        return segments[k].evaluator(local);
    };
    return trajectory;
}

ChoreoPoseTrack ChoreoPoseTrack::keys(std::vector<Key> keys)
{
    require(!keys.empty(), "skate-runup: a pose track without keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Times must be finite, non-negative and strictly increasing; frames must be non-negative
        // and never decrease.
        require(std::isfinite(keys[i].time) && keys[i].time >= 0 && keys[i].frame >= 0, "skate-runup: a bad pose key");
        if (i > 0)
            require(keys[i].time > keys[i - 1].time && keys[i].frame >= keys[i - 1].frame,
                "skate-runup: pose keys out of order");
    }
    ChoreoPoseTrack track;
    track.evaluator = [keys = std::move(keys)](double t) {
        if (t <= keys.front().time)
            return keys.front().frame;
        if (t >= keys.back().time)
            return keys.back().frame;
        // Here t lies strictly between the first and last key times, so `after` is neither the
        // first key nor the end.
        const auto after = std::upper_bound(
            keys.begin(), keys.end(), t, [](double time, const Key& key) { return time < key.time; });
        const Key& b = *after;
        const Key& a = *(after - 1);
        // The step is the elapsed fraction times the frame span, rounded down, and the 1e-9 keeps
        // exact boundaries from rounding low. Keys {0, 0} and {1, 4} at t = 0.5 give frame 2. The
        // min keeps the result from passing b.frame.
        const int step = static_cast<int>(
            std::floor((t - a.time) / (b.time - a.time) * (b.frame - a.frame) + 1e-9));
        return std::min(a.frame + step, b.frame);
    };
    return track;
}

ChoreoPoseTrack ChoreoPoseTrack::stride(
    std::vector<int> frames, ChoreoTrajectory trajectory, double referenceX, double cycle)
{
    require(!frames.empty() && std::none_of(frames.begin(), frames.end(), [](int f) { return f < 0; }),
        "skate-runup: a stride without frames");
    require(std::isfinite(cycle) && cycle > 0, "skate-runup: a stride of no length");
    ChoreoPoseTrack track;
    track.evaluator = [frames = std::move(frames), trajectory = std::move(trajectory), referenceX, cycle](double t) {
        // Past the trajectory's end, the pose holds at its last position.
        const double local = std::clamp(t, 0.0, std::max(trajectory.duration, 0.0));
        const double x = trajectory.evaluator(local).position.x;
        const double distance = referenceX - x;
        const auto count = static_cast<long long>(frames.size());
        // Frames {3, 4, 5, 6} with a cycle of 80: 30 points left of referenceX gives i = 1, so
        // frame 4. At 80 points the index wraps to frame 3. Positions right of referenceX count as
        // 0.
        const auto i = static_cast<long long>(std::max(distance, 0.0) / cycle * static_cast<double>(count) + 1e-9);
        return frames[static_cast<std::size_t>(i % count)];
    };
    return track;
}

MotionPhase trackedPhase(double duration, int slot, MotionPhase::Kind kind, ChoreoTrajectory trajectory,
    ChoreoPoseTrack pose, std::string clip, std::string title)
{
    MotionPhase phase;
    phase.duration = duration;
    phase.slot = slot;
    phase.kind = kind;
    // Clamped to the phase duration, which need not equal the trajectory's own.
    phase.velocity = [trajectory, duration](double t) {
        return trajectory.evaluator(std::clamp(t, 0.0, std::max(duration, 0.0))).velocity;
    };
    phase.evaluate = [trajectory, duration, pose = std::move(pose), clip = std::move(clip),
                         title = SharedText(std::move(title))](double t) {
        // The copy takes the phase duration, so the frame and the velocity agree on where the
        // motion ends.
        ChoreoTrajectory limited = trajectory;
        limited.duration = duration;
        return ChoreoTrajectory::heroFrame(
            t, limited, clip, title, [&pose](double local) { return pose.frame(local); }, true, {});
    };
    return phase;
}

} // namespace pellowmar
