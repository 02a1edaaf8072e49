#pragma once
// The run-up puzzle of the performer "skate-runup" on its 2 x 3 grid: the
// skater needs the speed of the bowl before she can jump the gap. With the
// puzzle's two scenes exchanged she rides the whole route (bowl, gap, ledge,
// rail, kickflip); otherwise she brakes in the second cell, picks up her board
// and walks back. A cat on one scene hops whenever she arrives in its cell.
//
// The skater is never mirrored: every phase sets facing 1 and leftward motion
// uses clips drawn facing left.
#include "performance/choreography.h"
#include "performance/skate-runup-motion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class SkateRunupChoreography final : public Choreography {
public:
    // Callers make the choreography only for a hero that passes supports().
    SkateRunupChoreography(std::shared_ptr<const SpriteHero> hero, bool solved);

    bool solved() const { return solved_; }

    // True when the cast's scenes show exactly the puzzle's swap pair
    // exchanged against the built-in story.
    static bool isSolved(const std::vector<std::int64_t>& scenes);

    // The clips the choreography plays, with the frames its key frames reach.
    struct ClipNeed {
        std::string name;
        std::size_t frames = 0;
    };
    static const std::vector<ClipNeed>& requiredClips();

    // The sprite check: every required clip with one well-formed registration
    // per frame and enough frames for its key frames, and the cat's two patches.
    static bool supports(const SpriteHero& hero);
    // Whether a measured stage can carry the puzzle: a 2 x 3 grid of six
    // rectangles, each square within 2 % of the smallest side, in an order
    // that names each slot once.
    static bool fits(const StageGeometry& geometry);
    // The performer's geometry hook: throws PerformerGeometryError::unreachable
    // with the user's refusal text when fits() does not hold.
    static void validateGeometry(const StageGeometry& geometry);

    // The cat's scene: the sixth of the performer's built-in scene ids.
    static std::optional<std::int64_t> catScene();
    // The stage box of the hero's visible ink for a frame, or none.
    static std::optional<Rect> inkRect(const HeroFrame& frame, const SpriteRegistration& registration, double size);
    // The round times at which the skater's ink first overlaps the cat's cell,
    // one per visit of that cell; none when the cat is not on the stage.
    std::optional<std::vector<double>> catArrivals(const RoundStage& stage, const RoundPlan& plan) const;

    std::vector<int> route(const StageGeometry& geometry) const override;
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    std::vector<ChoreoEnvironmentTrack> environmentTracks(const RoundStagePtr& stage, const RoundPlan& plan) const override;

private:
    // The four shared steps.
    void handOver(const RoundStage& stage, RoundPlanBuilder& builder, int slot, bool fromLeft,
        const std::string& clip, double speed) const;
    void glide(const RoundStage& stage, RoundPlanBuilder& builder, int slot, double fraction, double endSpeed) const;
    void slideOut(const RoundStage& stage, RoundPlanBuilder& builder, int slot, bool rightwards,
        const std::string& title) const;
    void bridge(const RoundStage& stage, RoundPlanBuilder& builder, int slot) const;

    // x of the cell's left or right edge at which the frame's visible ink is
    // 0.08 of the width outside the cell.
    double leftEdgeX(const RoundStage& stage, int slot, const std::string& clip, int frame) const;
    double rightEdgeX(const RoundStage& stage, int slot, const std::string& clip, int frame) const;
    const SpriteRegistration& registration(const std::string& clip, int frame) const;
    const SpriteHero& hero() const;

    std::shared_ptr<const SpriteHero> hero_;
    bool solved_ = false;
};

} // namespace pellowmar
