#pragma once
// A round of a performance: motion phases laid end to end, each tied to a slot
// and able to say where the hero is at any instant inside it. Plans are built
// once per stage and then only read; every entry shares its captured data.
#include "performance/choreo-tracks.h"
#include "performance/motion-phase.h"

#include <vector>

namespace pellowmar {

struct RoundPlan {
    struct Entry {
        double start = 0; // round time at which the phase begins
        MotionPhase phase;
    };
    // Half-open range of round time [lowerBound, upperBound).
    struct Range {
        double lowerBound = 0;
        double upperBound = 0;
        bool operator==(const Range&) const = default;
    };
    struct Moment {
        HeroFrame frame;
        MotionPhase phase;
    };

    std::vector<Entry> entries;
    double duration = 0;
    std::vector<int> performing; // the route
    // Between the entrance and the exit: what a round that neither enters nor
    // leaves the stage plays.
    Range loop;
    std::vector<int> returnPath;

    // The state at round time t, clamped to [0, duration]: the last entry whose
    // start is not after t, evaluated at min(t - start, its duration). A plan
    // without entries gives a default frame and phase.
    Moment frame(double t) const;

    // Every evaluate wrapped so that the frame's patches carry the tracks' states
    // for the round time; the plan itself when there are no tracks.
    RoundPlan addingEnvironment(std::vector<ChoreoEnvironmentTrack> tracks) const;
    // Inside the loop range, the active actors are added to the frame.
    RoundPlan overlayingTracks(std::vector<ChoreoActorTrack> tracks) const;
    // Inside the loop range, the frame's props are the tracks' props.
    RoundPlan overlayingTracks(std::vector<ChoreoPropTrack> tracks) const;

    // The overlays themselves, for a frame at round time `time` of a plan with
    // this loop range and duration.
    static void environmentOverlay(HeroFrame& frame, double time, Range loop, double duration,
        const std::vector<ChoreoEnvironmentTrack>& tracks);
    static void actorOverlay(HeroFrame& frame, double time, Range loop, const std::vector<ChoreoActorTrack>& tracks);
    static void propOverlay(HeroFrame& frame, double time, Range loop, const std::vector<ChoreoPropTrack>& tracks);
};

// The plan under construction. Choreographies add phases only through append()
// and may set `facing`; the driver sets the other recorded values.
struct RoundPlanBuilder {
    std::vector<RoundPlan::Entry> entries;
    double cursor = 0;  // round time at which the next phase starts
    double facing = 1;  // 1 draws the sprite unmirrored, -1 mirrors it
    double entranceFacing = 1;
    double loopStart = 0;
    double loopEnd = 0;

    void append(MotionPhase phase);
    // The hero as the last entry leaves it (the entry evaluated at its duration),
    // or none before the first phase.
    std::optional<HeroFrame> lastFrame() const;
};

} // namespace pellowmar
