/*
 * Turns positions along a curve into motion records. `sample` converts an arc length into the path
 * parameter u: it binary-searches the path's cumulative length table, interpolates linearly inside
 * the bracketing segment, and refines u with two Newton steps. It then returns the position, the
 * unit tangent and the signed curvature at u. `hop` gives closed-form parabolic kinematics.
 * `heroFrame` evaluates a trajectory at a clamped time and lets `adjust` change the frame last.
 */
#include "performance/choreo-trajectory.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

namespace {

double length(Point v) { return std::hypot(v.x, v.y); }

} // namespace

ChoreoPathSample ChoreoTrajectory::sample(const ChoreoPath& path, double s, double total)
{
    const std::vector<double>& table = path.arcLengths;
    const std::size_t n = table.size();
    // A negative total limits s to 0, which keeps std::clamp's low bound at or below its high
    // bound.
    s = std::clamp(s, 0.0, std::max(total, 0.0));
    double u = 0;
    // With fewer than two table entries, u stays 0, the start of the path.
    if (n >= 2) {
        const std::size_t h = n - 1;
        std::size_t lo = 0;
        std::size_t hi = h;
        // The search keeps table[lo] <= s below table[hi]. For table {0, 2, 5, 9} and s = 6 it
        // ends with lo = 2 and hi = 3. That gives u = 2/3 + (1/3) × (6 - 5)/4 = 0.75.
        if (n >= 3) {
            while (hi - lo > 1) {
                const std::size_t mid = (lo + hi) / 2;
                if (table[mid] <= s)
                    lo = mid;
                else
                    hi = mid;
            }
        }
        const double uLo = static_cast<double>(lo) / static_cast<double>(h);
        const double uHi = static_cast<double>(hi) / static_cast<double>(h);
        const double span = table[hi] - table[lo];
        // A zero-length segment (repeated entries) keeps u at uLo instead of dividing by zero.
        const double f = span > 0 ? (s - table[lo]) / span : 0;
        u = uLo + (uHi - uLo) * f;
        if (n >= 3) {
            const auto speed = [&](double v) { return length(path.at(v).velocity); };
            const double speedLo = speed(uLo);
            for (int step = 0; step < 2; ++step) {
                // Simpson's rule estimates the length from uLo to u from the speed at uLo, at the
                // midpoint and at u. Newton's step then moves u by the length error divided by the
                // speed at u, and the result is held inside the bracketing segment.
                const double arc = table[lo] + (u - uLo) / 6 * (speedLo + 4 * speed((uLo + u) / 2) + speed(u));
                const double here = speed(u);
                if (!(here > 0))
                    break; // a stalled path: keep the estimate rather than divide by zero
                u = std::clamp(u - (arc - s) / here, uLo, uHi);
            }
        }
    }
    const ChoreoKinematics k = path.at(u);
    const double d = length(k.velocity);
    if (!(d > 0))
        return {k.position, {1, 0}, 0};
    const Point tangent {k.velocity.x / d, k.velocity.y / d};
    // The signed curvature is (x'y'' - y'x'') / |v|^3. For a counter-clockwise unit circle with v
    // = (0, 1) and a = (-1, 0), it gives 1.
    const double curvature = (k.velocity.x * k.acceleration.y - k.velocity.y * k.acceleration.x) / (d * d * d);
    return {k.position, tangent, curvature};
}

ChoreoKinematics ChoreoTrajectory::hop(double t, double duration, Point start, Point displacement, double height)
{
    const double u = t / duration;
    ChoreoKinematics k;
    // The lift 4h·u(1 - u) is 0 at both ends and peaks at h when u = 0.5 (4h × 0.25).
    k.position = {start.x + u * displacement.x, start.y + u * displacement.y + 4 * height * u * (1 - u)};
    // These are time derivatives: d/dt of 4h·u(1 - u) is 4h(1 - 2u)/duration.
    k.velocity = {displacement.x / duration, displacement.y / duration + 4 * height * (1 - 2 * u) / duration};
    k.acceleration = {0, -8 * height / (duration * duration)};
    return k;
}

HeroFrame ChoreoTrajectory::heroFrame(double t, const ChoreoTrajectory& trajectory, const std::string& clip,
    const SharedText& title, const std::function<int(double)>& pose, bool clipToSlot,
    const std::function<void(HeroFrame&, double)>& adjust)
{
    // A negative duration is treated as 0, so the local time is then always 0.
    const double local = std::clamp(t, 0.0, std::max(trajectory.duration, 0.0));
    HeroFrame frame;
    frame.position = trajectory.evaluator ? trajectory.evaluator(local).position : Point {};
    frame.clip = clip;
    frame.clipTime = local;
    frame.phase = title;
    frame.frame = pose ? pose(local) : 0;
    frame.clipToSlot = clipToSlot;
    // `adjust` runs after every field is set, so it can override any of them.
    if (adjust)
        adjust(frame, local);
    return frame;
}

} // namespace pellowmar
