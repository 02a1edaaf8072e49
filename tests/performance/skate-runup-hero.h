#pragma once
// A synthetic skate-runup hero: every clip at the frame count its key frames
// need, registrations drawn at 0.42 of the slot side with their ink, and the
// cat's two patches.
#include "performance/skate-runup-choreography.h"
#include "tests/performance/fake-hero.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pellowmar::test {

// The built-in story: start, gap, bowl / cat terrace, rail, lower landing.
inline constexpr std::int64_t skateStart = 380812076933186;
inline constexpr std::int64_t skateGap = 496188097002560;
inline constexpr std::int64_t skateBowl = 514352744540414;
inline constexpr std::int64_t skateCat = 540685860704698;
inline constexpr std::int64_t skateRail = 312394629846832;
inline constexpr std::int64_t skateLanding = 453725322162021;
inline const std::vector<std::int64_t> skateStoryOrder {
    skateStart, skateGap, skateBowl, skateCat, skateRail, skateLanding};
inline const std::vector<std::int64_t> skateSolvedOrder {
    skateStart, skateBowl, skateGap, skateCat, skateRail, skateLanding};

inline SpriteRegistration skateRegistration(int)
{
    SpriteRegistration r;
    r.anchor = {0.5, 0.9};
    r.displayScale = 0.42 / 0.58;
    r.inkBounds = std::vector<double> {0.3, 0.2, 0.7, 0.95};
    r.shift = std::vector<double> {0, 0};
    r.calibratedStandingHeight = 2.0 / 3.0;
    return r;
}

// "f000", "f001", ... as many as asked.
inline std::vector<std::string> numberedStates(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        names.emplace_back(name);
    }
    return names;
}

inline FakeHeroBuilder skateHero()
{
    FakeHeroBuilder builder;
    for (const auto& need : SkateRunupChoreography::requiredClips())
        builder.clip(need.name, static_cast<int>(need.frames), skateRegistration);
    builder.patch("cat_idle", skateCat, numberedStates(56));
    builder.patch("cat_hop_reset", skateCat, numberedStates(39));
    return builder;
}

inline StageCast skateCast(const std::vector<std::int64_t>& scenes)
{
    StageCast cast;
    cast.performer = "skate-runup";
    cast.grid = {2, 3};
    cast.scenes = scenes;
    return cast;
}

} // namespace pellowmar::test
