#pragma once
// Motion along a curve: kinematic records, arc-length sampling of a path, the
// parabolic hop, and the frame of a phase that follows a trajectory.
#include "base/geometry.h"
#include "performance/hero-frame.h"
#include "performance/shared-function.h"

#include <functional>
#include <string>
#include <vector>

namespace pellowmar {

// Position, velocity and acceleration; per second for a trajectory, first and
// second derivatives with respect to the parameter for a path.
struct ChoreoKinematics {
    Point position;
    Point velocity;
    Point acceleration;
    bool operator==(const ChoreoKinematics&) const = default;
};

// A curve over u in [0, 1] with its table of n >= 2 cumulative arc lengths:
// entry i is the length from u = 0 to u = i / (n - 1).
struct ChoreoPath {
    SharedFunction<ChoreoKinematics(double)> at;
    std::vector<double> arcLengths;
    double length() const { return arcLengths.empty() ? 0 : arcLengths.back(); }
};

struct ChoreoPathSample {
    Point position;
    Point tangent;    // unit length
    double curvature; // positive when the path turns left
};

struct ChoreoTrajectory {
    double duration = 0;
    SharedFunction<ChoreoKinematics(double)> evaluator;

    // The point of the path at arc length s (limited to [0, total]).
    static ChoreoPathSample sample(const ChoreoPath& path, double s, double total);

    // A parabolic hop of height h lasting `duration` from `start` by
    // `displacement`, at time t (not limited to the hop).
    static ChoreoKinematics hop(double t, double duration, Point start, Point displacement, double height);

    // The frame of a phase following `trajectory` at time t (limited to the
    // trajectory): its position, the pose's frame, then `adjust` may change it.
    static HeroFrame heroFrame(double t, const ChoreoTrajectory& trajectory, const std::string& clip,
        const SharedText& title, const std::function<int(double)>& pose, bool clipToSlot,
        const std::function<void(HeroFrame&, double)>& adjust);
};

} // namespace pellowmar
