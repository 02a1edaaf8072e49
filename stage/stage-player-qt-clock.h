#pragma once
// The stage clock of the app: the steady clock and single-shot QTimers on the
// thread that schedules them (the main thread).
#include "stage/stage-player-clock.h"

namespace pellowmar {

class QtStageClock final : public StageClock {
public:
    double now() const override;
    std::unique_ptr<StageTimer> scheduleOnce(double seconds, std::function<void()> fire) override;
};

} // namespace pellowmar
