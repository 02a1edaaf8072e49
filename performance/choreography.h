#pragma once
// The interface every choreography implements, and the driver that turns one
// into a round plan. The driver's order is part of the contract: route, return
// path, entrance, then act i and (when i + 1 exists) transition i for every
// route position, returning, exit, then environment, actor and prop tracks.
#include "performance/round-plan.h"
#include "performance/round-stage.h"

#include <memory>
#include <vector>

namespace pellowmar {

class Choreography {
public:
    virtual ~Choreography() = default;

    // Slot indices in visiting order; never empty for a geometry the
    // performer accepts.
    virtual std::vector<int> route(const StageGeometry& geometry) const = 0;

    // Operations that append phases; they change the builder only through
    // RoundPlanBuilder::append and by setting its facing. The stage is shared so
    // that phases can keep a reference to it.
    virtual void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const = 0;
    // Route position i; the driver calls it for every position.
    virtual void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const = 0;
    // From route position i to i + 1; called only when i + 1 is a position.
    virtual void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const = 0;
    virtual void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const = 0;
    virtual void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const = 0;

    // Tracks for the finished plan (without overlays); none by default.
    virtual std::vector<ChoreoEnvironmentTrack> environmentTracks(const RoundStagePtr& stage, const RoundPlan& plan) const;
    virtual std::vector<ChoreoActorTrack> actorTracks(const RoundStagePtr& stage, const RoundPlan& plan) const;
    virtual std::vector<ChoreoPropTrack> propTracks(const RoundStagePtr& stage, const RoundPlan& plan) const;
};

// Drives `choreography` through one round on this stage. An empty route, or a
// geometry without rectangles, gives a plan without entries and of duration 0,
// which keeps the stage player resting.
RoundPlan buildRoundPlan(const Choreography& choreography, StageCast cast, StageGeometry geometry,
    std::shared_ptr<const SpriteHero> hero);

} // namespace pellowmar
