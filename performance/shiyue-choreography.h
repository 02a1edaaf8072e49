#pragma once
// The picture-in-picture story of the performer "shiyue" on its 3 x 3 grid: the
// hero fades in, visits the nine pictures along a fixed spiral, plays each
// picture's act and moves on by walking and hopping, by falling through a
// mirror or a puddle, or by floating with the lantern, then walks home and
// fades out. The round is made of still phases: one sprite frame at one place
// for a number of ticks.
#include "performance/beat.h"
#include "performance/choreography.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellowmar {

class ShiyueChoreography final : public Choreography {
public:
    // The steps an act is written in.
    struct Step {
        struct Walk { double to = 0; };             // level walk to this fraction of the width
        struct Face { double facing = 1; };         // 1 right, -1 left
        struct Hold { int frame = 0; int ticks = 0; };
        struct Hop { Point to; bool settle = false; }; // x from the left, y down from the top
        struct Lantern { int frame = 0; int ticks = 0; Point on; };
        struct Look { int ticks = 0; };
        struct Kneel { int ticks = 0; };
        struct Gesture { std::string pose; std::vector<int> frames; Point to; int ticks = 0; double arc = 0; };
        struct Movie { std::string pose; };
        using Case = std::variant<Walk, Face, Hold, Hop, Lantern, Look, Kneel, Gesture, Movie>;
        Case value;
    };

    struct Act {
        std::string name; // the title of every frame of the act
        double floor = 0; // floor line, as a fraction of the slot height below the top edge
        std::vector<Step> steps;
    };

    // Callers make the choreography only for a hero that passes supports().
    explicit ShiyueChoreography(std::shared_ptr<const SpriteHero> hero);

    static const std::map<std::string, int>& poseClipFrames();
    static const std::map<std::int64_t, int>& actClipFrames();
    static const std::map<std::string, int>& movieClipFrames();
    static const std::vector<std::string>& registeredPoses();
    static const std::map<std::int64_t, Act>& acts();
    // The leaves of scene 705 as fractions of the width, in the order they are
    // hopped on moving right and moving left.
    static const std::vector<double>& leafStops(bool right);

    // The sprite contract: the clips with their frame counts and the
    // registrations the moves read.
    static bool supports(const SpriteHero& hero);
    // Whether a measured stage can carry the round: the route visits nine fixed
    // slots, so only a 3 x 3 grid with one rectangle per cell can be played.
    static bool fits(const StageGeometry& geometry);

    // A written length of a hold, look, kneel or lantern step as played: 0.76
    // of it, rounded, and at least 4 ticks.
    static int scaledTicks(int ticks);
    // The float pose of moving frame j = 1, 2, ...
    static int floatPose(int j);

    // (midX of the slot, its floor line).
    static Point floorCentre(const RoundStage& stage, int slot);

    std::vector<int> route(const StageGeometry& geometry) const override;
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;

    // Building blocks; the builder must already hold an entry.
    void appendTurn(const RoundStage& stage, RoundPlanBuilder& builder, double facing, int slot,
        const std::string& title, MotionPhase::Kind kind) const;
    void appendWalk(const RoundStage& stage, RoundPlanBuilder& builder, Point from, Point to, int slot,
        MotionPhase::Kind kind, const std::string& title) const;
    void appendHop(const RoundStage& stage, RoundPlanBuilder& builder, Point from, Point to, int fromSlot, int toSlot,
        const std::string& title, bool settle) const;
    void appendCrossing(const RoundStage& stage, RoundPlanBuilder& builder, int from, int to) const;
    void appendFloat(const RoundStage& stage, RoundPlanBuilder& builder, int from, int to, bool up,
        bool continuing) const;

private:
    // One performing phase playing `beat` from `start` to `end`.
    void appendBeat(const RoundStage& stage, RoundPlanBuilder& builder, const Beat& beat, int slot,
        const std::string& title, Point start, Point end) const;
    void appendFall(const RoundStage& stage, RoundPlanBuilder& builder, int from, int to) const;
    // The offset from the anchor to the body centre of a frame, in points.
    double bodyCentreLift(const RoundStage& stage, const std::string& clip, int frame) const;
    const SpriteRegistration& registration(const std::string& clip, int frame) const;
    const SpriteHero& hero() const;

    std::shared_ptr<const SpriteHero> hero_;
};

} // namespace pellowmar
