#pragma once
#include "performance/sprite-hero.h"
#include "performance/stage-cast.h"
#include "performance/stage-geometry.h"

#include <memory>
#include <vector>

namespace pellowmar {

// What every choreography operation of one round is given. It is shared, never
// copied, by the phases and tracks built from it: thousands of entries of a plan
// hold one reference to the same stage.
struct RoundStage {
    StageCast composition;
    StageGeometry geometry;
    double size = 0; // the character size in points; the slot side is size / 0.58
    std::vector<int> route;
    std::vector<int> returnPath; // from the route's last slot back to its first
    std::shared_ptr<const SpriteHero> hero;

    double slotSide() const { return size / 0.58; }
};

using RoundStagePtr = std::shared_ptr<const RoundStage>;

} // namespace pellowmar
