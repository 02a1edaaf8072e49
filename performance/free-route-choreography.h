#pragma once
// Plays a performance document's free route on any grid: the hero fades in,
// jumps into the first slot of the snake, performs the same act in every slot,
// jumps across, drops down or climbs up to the next, returns along the return
// path and fades out. Every phase holds one frame; smooth motion is a run of
// one-tick phases.
#include "performance/choreography.h"
#include "performance/performance-document.h"

#include <memory>

namespace pellowmar {

class FreeRouteChoreography final : public Choreography {
public:
    // `document` must carry a free route.
    FreeRouteChoreography(std::shared_ptr<const PerformanceDocument> document, std::shared_ptr<const SpriteHero> hero);

    std::vector<int> route(const StageGeometry& geometry) const override;
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;

    const PerformanceDocument::FreeRoute& freeRoute() const { return document_->freeRoute.value(); }

private:
    struct Context;
    void move(int from, int to, const Context& context, RoundPlanBuilder& builder) const;

    std::shared_ptr<const PerformanceDocument> document_;
    std::shared_ptr<const SpriteHero> hero_;
};

} // namespace pellowmar
