#pragma once
// The rain-night story of the performer "aying" on its 2 x 3 grid: the hero
// carries a flame from the rooftop shrine to grandma's door. Every phase shows
// one still frame; walking is a run of one-tick steps and every clip played in
// a cell shows one frame per tick, whatever durations the sprite folder gives.
#include "performance/choreography.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class AyingChoreography final : public Choreography {
public:
    // A change of a scene patch at one frame of a clip played in place; an
    // absent state returns the patch to its default drawing.
    struct PatchChange {
        int frame = 0;
        std::string patch;
        std::optional<std::string> state;
    };

    // Where a clip played in place is drawn.
    struct Placement {
        enum class Mode {
            at,            // each frame's shift added to `point`
            whereStanding, // each frame's shift added to the hero's position before the clip
            endingAt,      // shifted so that the last frame's anchor lies exactly on `point`
        };
        Mode mode = Mode::whereStanding;
        Point point;
    };

    using Occlusion = std::map<std::int64_t, std::string>;
    using Patches = std::map<std::string, std::string>;

    // Callers make the choreography only for a hero that passes supports().
    explicit AyingChoreography(std::shared_ptr<const SpriteHero> hero);

    // Clip name to (fx, fy): the spot where the clip is performed in a cell, and
    // the target of a walk into that cell.
    static const std::map<std::string, Point>& clipSpots();
    // Scene id to the height (fraction of the cell below its top edge) at which
    // the hero crosses the edge of a cell showing that scene.
    static const std::map<std::int64_t, double>& floorLines();
    // Masks drawn in front of the hero in every frame.
    static const Occlusion& baseOcclusion();
    // The "laundry" patch cycle, one state per half second of round time.
    static const std::array<std::optional<std::string>, 4>& laundryStates();
    // The clips the story plays.
    static const std::vector<std::string>& requiredClips();

    // The story's built-in scenes in story order and its swap pairs.
    static const std::vector<std::int64_t>& storyScenes();
    static const std::vector<std::vector<std::int64_t>>& storyPairs();

    // Whether the hero's sprites can play the story: every required clip with one
    // registration per frame, each with a finite two-number shift, and walk
    // clips and the look-back clip with at least one frame.
    static bool supports(const SpriteHero& hero);

    // Whether a measured stage can carry the story: the 2 x 3 grid with one
    // rectangle per cell and an order that names each of them once. The acts
    // read fixed route positions, so any other grid cannot be played.
    static bool fits(const StageGeometry& geometry);

    // True when the cast shows the story's swap pair exchanged.
    static bool exchanged(const StageCast& cast);

    std::vector<int> route(const StageGeometry& geometry) const override;
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;

    // Phase primitives; each appends to the builder for this stage.

    // The registration offset of one frame, in points (y up).
    Point shift(const RoundStage& stage, const std::string& clip, int frame) const;
    // The slot whose rectangle holds p, else the slot with the nearest centre.
    static int slotAt(const RoundStage& stage, Point p);
    // The patch states of the last entry's frame; empty before the first entry.
    static Patches currentPatches(const RoundPlanBuilder& builder);
    // Sets the "laundry" state for a frame whose entry starts at `start`.
    static void applyLaundry(Patches& patches, double start);

    void walk(const RoundStage& stage, RoundPlanBuilder& builder, bool lit, const SharedText& title, Point from,
        Point to) const;
    void walkToward(const RoundStage& stage, RoundPlanBuilder& builder, Point target, int targetSlot, bool lit,
        const SharedText& title) const;
    void walkInto(const RoundStage& stage, RoundPlanBuilder& builder, const std::string& clip, int slot,
        bool lit) const;
    void perform(const RoundStage& stage, RoundPlanBuilder& builder, const std::string& clip, int slot,
        const SharedText& title, Placement placement, const std::vector<PatchChange>& changes = {},
        const Occlusion& occlusion = {}) const;
    void hold(const RoundStage& stage, RoundPlanBuilder& builder, double duration, int slot, const SharedText& title,
        const std::string& clip, int frame) const;

private:
    void closingFrame(const RoundStage& stage, RoundPlanBuilder& builder) const;
    const SpriteHero& hero() const;

    std::shared_ptr<const SpriteHero> hero_;
};

} // namespace pellowmar
