#pragma once
// A fake stage clock, a synthetic choreography with chosen section lengths and
// a performer drawn as solid colours, shared by the stage player, timeline and
// view tests.
#include "performance/choreography.h"
#include "stage/stage-player-clock.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellowmar::test {

class FakeStageClock final : public StageClock {
public:
    double time = 1000;

    double now() const override { return time; }
    std::unique_ptr<StageTimer> scheduleOnce(double seconds, std::function<void()> fire) override;

    // The delay of the timer that is still armed, if any.
    std::optional<double> armedDelay() const;
    // Moves the clock to the armed timer's time and fires it.
    void fireArmed();

private:
    struct Pending {
        double delay = 0;
        double at = 0;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };
    std::vector<Pending> pending_;
};

// Entrance, one act per route cell (the geometry's order), returning and exit,
// each a single phase of the given length with the hero standing at the centre
// of the cell's bottom edge, on clip "walk". `frames` replaces the frame.
struct SectionChoreography final : public Choreography {
    double entrance_ = 2, act_ = 1, returning_ = 1, exit_ = 3;
    // The hero's frame `t` seconds into a phase on `slot`.
    std::function<HeroFrame(int slot, const RoundStage&, double t)> frames;

    std::vector<int> route(const StageGeometry& geometry) const override { return geometry.order; }
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void transition(int, const RoundStagePtr&, RoundPlanBuilder&) const override {}
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override;

private:
    void phase(double duration, int slot, const RoundStagePtr& stage, RoundPlanBuilder& builder) const;
};

// An image whose left half is `left` and right half `right`, so mirroring and
// rotation show.
QImage twoColourImage(int width, int height, QColor left, QColor right);

} // namespace pellowmar::test
