#pragma once
// Stage lookups and the still phase shared by the shiyue choreography's files.
// A slot, scene or builder state the round cannot play is refused with
// UnplayableRound, so that a stage that slipped past the checks rests instead
// of failing the process.
#include "performance/shiyue-choreography.h"

#include <optional>
#include <utility>

namespace pellowmar::shiyue {

constexpr double tick = 1.0 / 24.0;

const Rect& rectOf(const RoundStage& stage, int slot);
std::int64_t sceneOf(const RoundStage& stage, int slot);
const ShiyueChoreography::Act& actOf(std::int64_t scene);
// maxY - floor x height of the slot, with the floor of the act of its scene.
double floorLineOf(const RoundStage& stage, int slot);
// The scene id of the slot, "_" and the pose word: "701_walk".
std::string clipOf(const RoundStage& stage, int slot, const std::string& pose);
HeroFrame lastFrame(const RoundPlanBuilder& builder);

// One sprite frame at one place for a number of ticks.
struct Still {
    Still(std::string clip, int frame, Point position, std::string title,
        std::map<std::int64_t, std::string> occlusion = {}, float opacity = 1, std::optional<double> facing = {})
        : clip(std::move(clip))
        , frame(frame)
        , position(position)
        , title(std::move(title))
        , occlusion(std::move(occlusion))
        , opacity(opacity)
        , facing(facing)
    {
    }
    std::string clip;
    int frame = 0;
    Point position;
    std::string title;
    std::map<std::int64_t, std::string> occlusion;
    float opacity = 1;
    std::optional<double> facing; // the builder's facing when absent
};
void appendStill(RoundPlanBuilder& builder, int ticks, int slot, MotionPhase::Kind kind, Still still);

} // namespace pellowmar::shiyue
