#pragma once
// Stage lookups shared by the aying choreography's files. Each refuses a slot,
// scene or builder state the story cannot play with UnplayableRound, so that a
// stage that slipped past the checks rests instead of failing the process.
#include "performance/aying-choreography.h"

namespace pellowmar::aying {

const Rect& rectOf(const RoundStage& stage, int slot);
std::int64_t sceneOf(const RoundStage& stage, int slot);
// The point (fx, fy) of a slot: fx from the left edge, fy down from the top edge.
Point pointIn(const RoundStage& stage, int slot, double fx, double fy);
double floorLine(std::int64_t scene);
// The home point: (0.42, 0.615) of the route's first slot.
Point home(const RoundStage& stage);
HeroFrame lastFrame(const RoundPlanBuilder& builder);
void appendStill(RoundPlanBuilder& builder, double duration, int slot, MotionPhase::Kind kind, HeroFrame frame);
// The base masks with a phase's own masks, which win on a shared scene.
AyingChoreography::Occlusion merged(const AyingChoreography::Occlusion& extra);

} // namespace pellowmar::aying
