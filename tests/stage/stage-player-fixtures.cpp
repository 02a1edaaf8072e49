/*
 * Implements the fake clock and the synthetic choreography used by the stage tests. FakeStageClock
 * keeps every one-shot timer in a list, and each handle from scheduleOnce shares a flag with its
 * entry. Destroying the handle clears that flag, so a cancelled timer stays listed but is skipped.
 * armedDelay and fireArmed both act on the first entry whose flag is still set.
 * SectionChoreography adds one phase per section, and each phase puts the hero at the centre of
 * its cell's bottom edge unless frames is set.
 */
#include "tests/stage/stage-player-fixtures.h"

#include <QPainter>

#include <algorithm>

namespace pellowmar::test {

namespace {
// Holds only the shared flag; its destructor marks its entry dead.
class FakeTimer final : public StageTimer {
public:
    explicit FakeTimer(std::shared_ptr<bool> alive)
        : alive_(std::move(alive))
    {
    }
    ~FakeTimer() override { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
};
} // namespace

std::unique_ptr<StageTimer> FakeStageClock::scheduleOnce(double seconds, std::function<void()> fire)
{
    auto alive = std::make_shared<bool>(true);
    // Dead entries are pruned whenever a timer is scheduled, so the list holds live timers plus
    // the new one.
    std::erase_if(pending_, [](const Pending& p) { return !*p.alive; });
    // The due time is absolute, e.g. at time 1000 a 60 s timer is due at 1060.
    pending_.push_back({seconds, time + seconds, std::move(fire), alive});
    return std::make_unique<FakeTimer>(alive);
}

std::optional<double> FakeStageClock::armedDelay() const
{
    for (const Pending& p : pending_)
        if (*p.alive)
            return p.delay;
    return std::nullopt;
}

void FakeStageClock::fireArmed()
{
    for (const Pending& p : pending_) {
        if (*p.alive) {
            // The entry is copied first because fire may call scheduleOnce, which erases from and
            // appends to pending_ and can invalidate p.
            Pending due = p;
            // std::max keeps the clock from running backwards when it is already past the due
            // time.
            time = std::max(time, due.at);
            due.fire();
            return;
        }
    }
}

void SectionChoreography::phase(double duration, int slot, const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    MotionPhase phase;
    phase.duration = duration;
    phase.slot = slot;
    const auto frames = this->frames;
    // The stage pointer and a copy of frames are captured by value, so the phase stays usable
    // after this choreography is gone.
    phase.evaluate = [stage, slot, frames](double t) {
        if (frames)
            return frames(slot, *stage, t);
        HeroFrame frame;
        const Rect& r = stage->geometry.rects.at(static_cast<std::size_t>(slot));
        frame.position = {r.midX(), r.minY()};
        frame.clip = "walk";
        return frame;
    };
    builder.append(phase);
}

// Entrance and exit use the route's first cell, returning uses its last, and act i uses cell i.
void SectionChoreography::entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    phase(entrance_, stage->route.front(), stage, builder);
}

void SectionChoreography::act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    phase(act_, stage->route.at(static_cast<std::size_t>(i)), stage, builder);
}

void SectionChoreography::returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    phase(returning_, stage->route.back(), stage, builder);
}

void SectionChoreography::exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    phase(exit_, stage->route.front(), stage, builder);
}

// The left half is width / 2 columns, so an odd width gives the extra column to the right colour;
// e.g. width 5 has columns 0 to 1 left and 2 to 4 right.
QImage twoColourImage(int width, int height, QColor left, QColor right)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, left);
    return image;
}

} // namespace pellowmar::test
