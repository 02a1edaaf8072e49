#pragma once
// Plays the authored round of a performance document: one motion phase per
// authored phase, plus the document's environment loops, supporting actors and
// props as tracks.
#include "performance/choreography.h"
#include "performance/performance-document.h"

#include <memory>
#include <optional>

namespace pellowmar {

class DocumentChoreography final : public Choreography {
public:
    DocumentChoreography(std::shared_ptr<const PerformanceDocument> document, std::shared_ptr<const SpriteHero> hero);

    // 0 .. rows x columns - 1 of the geometry's grid, whatever its order. Empty
    // when the stage cannot carry the round: another grid than the document's,
    // or fewer rectangles than cells.
    std::vector<int> route(const StageGeometry& geometry) const override;
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    std::vector<ChoreoEnvironmentTrack> environmentTracks(const RoundStagePtr& stage, const RoundPlan& plan) const override;
    std::vector<ChoreoActorTrack> actorTracks(const RoundStagePtr& stage, const RoundPlan& plan) const override;
    std::vector<ChoreoPropTrack> propTracks(const RoundStagePtr& stage, const RoundPlan& plan) const override;

    // Evaluation pieces, shared with the tests.
    // The tick of a local time: floor(t x 24 + 1e-7), never below 0.
    static std::int64_t tick(double t);
    static bool isVisible(const PerformanceDocument::Opacity& opacity, std::int64_t frame, const std::string& clip,
        const SpriteHero* hero);
    // The slot a scene reference resolves to on this stage; none for a route
    // position or scene key the stage does not have.
    static std::optional<int> slot(const PerformanceDocument::SceneReference& reference, const RoundStage& stage);
    // The stage point of a placement while drawing `frame` of `clip`; none when
    // the placement names no slot of the stage or its registration has no
    // widget anchor.
    static std::optional<Point> point(const PerformanceDocument::Placement& placement, std::int64_t frame,
        const std::string& clip, const RoundStage& stage, const SpriteHero* hero);
    // A phase whose placement cannot be resolved on this stage is drawn
    // transparent at its slot's centre rather than anywhere else.
    static HeroFrame heroFrame(const PerformanceDocument::Phase& phase, const RoundStage& stage,
        const SpriteHero* hero, double t);
    static SupportingActor actorFrame(const PerformanceDocument::Actor& actor, std::int64_t scene,
        const RoundStage& stage, const SpriteHero* hero, double t);

private:
    void phases(const std::vector<PerformanceDocument::Phase>& list, const RoundStagePtr& stage,
        RoundPlanBuilder& builder) const;

    std::shared_ptr<const PerformanceDocument> document_;
    std::shared_ptr<const SpriteHero> hero_;
};

} // namespace pellowmar
