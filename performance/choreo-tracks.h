#pragma once
// The three kinds of tracks a choreography may add to a finished plan: scene
// patch loops and reactions (environment), supporting actors and props. Their
// evaluations are what the plan overlays merge into every frame.
#include "performance/hero-frame.h"
#include "performance/shared-function.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// A scene patch playing its states once: from `start`, states.size() / fps seconds.
struct ChoreoPatchTrack {
    std::string name;
    std::vector<std::string> states;
    double start = 0;
    double fps = 24; // > 0

    double end() const { return start + static_cast<double>(states.size()) / fps; }
    // The patch's state at time x: empty outside the track, else {name: state}.
    std::map<std::string, std::string> state(double x) const;
};

// An idle loop played in whole cycles in the gaps between one-off reactions.
struct ChoreoEnvironmentTrack {
    ChoreoPatchTrack idle;
    std::vector<ChoreoPatchTrack> reactions;

    // The patch states at round time `time` within the window [lower, upper].
    std::map<std::string, std::string> states(double time, double lower, double upper) const;
};

// A supporting actor for a stretch of the loop. `start` counts from the loop's
// start; `evaluate` takes the time since `start` and returns an actor carrying
// this track's id.
struct ChoreoActorTrack {
    std::string id;
    double start = 0;
    double duration = 0;
    SharedFunction<SupportingActor(double)> evaluate;
};

// A prop moved by key frames. Each key: tick from the loop's start, centre x,
// centre y, transform a, c, b, d, opacity. Keys are in strictly increasing tick
// order and there is at least one.
struct ChoreoPropTrack {
    using Key = std::array<double, 8>;

    std::string id;
    std::int64_t scene = 0;
    std::string image;
    double width = 0;
    bool front = false;
    std::vector<Key> keys;

    // The prop at tick k (a real number), or none outside the keys or when it
    // is (nearly) transparent.
    std::optional<SceneProp> prop(double tick) const;
};

} // namespace pellowmar
