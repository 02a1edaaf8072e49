#pragma once
// Round plans for the stage: the choreography driven over one stage, and a
// memo so that setting the same stage again builds nothing.
#include "content/desktop-composition.h"
#include "performance/choreography.h"
#include "performance/round-plan.h"
#include "performance/sprite-hero.h"
#include "performance/stage-cast.h"
#include "performance/stage-geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace pellowmar {

// Makes the performer's choreography for a composition and its sprites; null
// when the performer has no runtime, which gives an empty plan. The performer
// directory's runtimes provide the real one.
using ChoreographyFactory = std::function<std::shared_ptr<const Choreography>(
    const DesktopComposition& composition, const std::shared_ptr<const SpriteHero>& hero)>;

// The cast of a composition: its performer, grid and scenes, with each scene's
// key (the empty text for an id without one).
StageCast stageCast(const DesktopComposition& composition);

// Main thread only; the memo has no lock.
class StageTimeline {
public:
    // A memo entry. Holding the hero keeps its address, which is part of the
    // key, from being reused by other sprites while the entry exists.
    struct CachedPlan {
        std::shared_ptr<const SpriteHero> hero;
        RoundPlan plan;
    };

    // The memo never holds more than this many entries plus the one just built.
    static constexpr std::size_t memoLimit = 64;

    // The process-wide timeline the stage player uses.
    static StageTimeline& shared();

    // The plan of this stage, from the memo or built with the factory's
    // choreography. A performer without a choreography gets a plan without
    // entries and of duration 0, which keeps the player resting.
    RoundPlan plan(const DesktopComposition& composition, const StageGeometry& geometry, double size,
        const std::shared_ptr<const SpriteHero>& hero, const ChoreographyFactory& factory);

    // Forgets every plan built for these sprites (entries without a hero stay).
    void removePlans(const SpriteHero* hero);

    std::size_t memoSize() const { return memo_.size(); }

    // Equal exactly when the plan's inputs are equal, the interface language
    // included (phases may carry localised titles).
    static std::string memoKey(const DesktopComposition& composition, const StageGeometry& geometry, double size,
        const SpriteHero* hero);

private:
    std::map<std::string, CachedPlan> memo_;
};

} // namespace pellowmar
