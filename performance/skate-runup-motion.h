#pragma once
// The motion the skater is built from: paths ridden by arc length with a
// speed that changes smoothly, constant-velocity drifts, eased moves, hops and
// chains of these, and pose tracks that pick the sprite frame by time or by the
// distance walked. Every skate phase is a tracked phase joining a trajectory,
// a pose track, a clip and a title.
//
// A violated precondition (a zero-length path, speeds that never move, keys
// out of order) throws UnplayableRound: the round is not played.
#include "performance/choreo-trajectory.h"
#include "performance/motion-phase.h"

#include <string>
#include <vector>

namespace pellowmar {

// A straight line from `from` over `delta`; its length must be positive.
ChoreoPath linePath(Point from, Point delta);
// x moves linearly while y follows the quintic smoothstep 10u³ - 15u⁴ + 6u⁵;
// the arc table has 257 entries from Simpson's rule on 256 steps.
ChoreoPath easedRisePath(Point from, Point delta);

// Rides the path from its start to its end while the speed eases from
// `startSpeed` to `endSpeed`; lasts 2L / (startSpeed + endSpeed).
ChoreoTrajectory pacedTrajectory(const ChoreoPath& path, double startSpeed, double endSpeed);
// from + velocity x t.
ChoreoTrajectory driftTrajectory(Point from, Point velocity, double duration);
// From `from` to `to` along the quintic smoothstep, at rest at both ends.
ChoreoTrajectory easedTrajectory(Point from, Point to, double duration);
// The kit's parabolic hop from `from` to `to`.
ChoreoTrajectory hopTrajectory(Point from, Point to, double duration, double height);
// The segments one after another; a time exactly at a segment's end belongs to
// the next segment, at its local time 0.
ChoreoTrajectory chainTrajectory(std::vector<ChoreoTrajectory> segments);

// A sprite frame index for each local time of a phase.
struct ChoreoPoseTrack {
    struct Key {
        double time = 0;
        int frame = 0;
    };

    SharedFunction<int(double)> evaluator;

    int frame(double t) const { return evaluator(t); }

    // Frames advance evenly between neighbouring keys; the first key holds
    // before, the last after. Keys: not empty, times strictly increasing and
    // not negative, frames not negative and not decreasing.
    static ChoreoPoseTrack keys(std::vector<Key> keys);
    // One pass through `frames` per `cycle` points walked to the left of
    // `referenceX` along the trajectory.
    static ChoreoPoseTrack stride(std::vector<int> frames, ChoreoTrajectory trajectory, double referenceX, double cycle);
};

// The phase every skate builder appends: the trajectory's position and
// velocity, the pose track's frame, clipped to the hero's slot.
MotionPhase trackedPhase(double duration, int slot, MotionPhase::Kind kind, ChoreoTrajectory trajectory,
    ChoreoPoseTrack pose, std::string clip, std::string title);

} // namespace pellowmar
