#pragma once
#include "base/geometry.h"
#include "performance/hero-frame.h"
#include "performance/shared-function.h"

namespace pellowmar {

// One timed piece of a round, tied to one slot of the stage. `evaluate` accepts
// every local time from 0 to `duration` inclusive.
struct MotionPhase {
    enum class Kind { cruise, brake, perform, launch };

    double duration = 0; // seconds, not negative
    int slot = 0;
    Kind kind = Kind::perform;
    // The hero's velocity in points per second for phases that follow a
    // trajectory; empty otherwise.
    SharedFunction<Point(double)> velocity;
    SharedFunction<HeroFrame(double)> evaluate;
};

} // namespace pellowmar
