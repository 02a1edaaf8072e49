#pragma once
// The performer's state for one frame of the stage: the plan's frame at the
// round position, with the phase's cell and kind and the character size. The
// phase's title is left out: nothing draws it.
#include "performance/hero-frame.h"
#include "performance/motion-phase.h"
#include "performance/round-plan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

struct StageMoment {
    Point position;      // stage point of the performer's anchor
    double angle = 0;    // radians, counter-clockwise
    Size scale {1, 1};   // a negative width mirrors
    double size = 0;     // the player's character size
    std::string clip;
    double clipTime = 0;
    int slot = 0;
    MotionPhase::Kind kind = MotionPhase::Kind::perform;
    std::optional<int> frame;
    float opacity = 1;
    bool clipToPanels = false;
    bool clipToSlot = false;
    std::map<std::int64_t, std::string> occlusion;
    std::vector<HeroEffect> effects;
    std::vector<SupportingActor> supportingActors;
    std::map<std::string, std::string> patches;
    std::vector<SceneProp> props;

    // Takes the frame's values over rather than copying them.
    static StageMoment make(RoundPlan::Moment moment, double size);
};

} // namespace pellowmar
