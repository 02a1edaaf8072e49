#pragma once
// A synthetic aying hero: every clip the story plays, long enough for every
// patch change, each frame shifted by the same fractions of the slot side.
#include "performance/aying-choreography.h"
#include "tests/performance/fake-hero.h"

#include <string>
#include <utility>
#include <vector>

namespace pellowmar::test {

// Story order: shrine, boiler room, bridge / grandma's door, corridor, light well.
inline const std::vector<std::int64_t> ayingStoryOrder {801, 803, 802, 806, 805, 804};
inline const std::vector<std::int64_t> ayingExchangedOrder {801, 802, 803, 806, 805, 804};

inline const std::vector<std::pair<std::string, int>>& ayingClipFrames()
{
    static const std::vector<std::pair<std::string, int>> frames {{"walk_lit", 12}, {"walk_dark", 12},
        {"801_borrow", 60}, {"801_up", 20}, {"802_shrug", 30}, {"802_blowout", 30}, {"802_return", 20},
        {"803_warm", 50}, {"803_relight", 55}, {"803_rise", 10}, {"803_hatch", 15}, {"804_climb", 25},
        {"805_hop", 20}, {"806_ending", 60}, {"806_turn", 8}, {"806_stairs", 20}, {"806_landing", 8}};
    return frames;
}

inline SpriteRegistration ayingRegistration(double s0, double s1)
{
    SpriteRegistration r;
    r.anchor = {0.5, 0.9};
    r.displayScale = 1.2;
    r.shift = std::vector<double> {s0, s1};
    return r;
}

// Every frame shifted by (s0, s1); `clip`, when given, gets `frames` frames.
inline FakeHeroBuilder ayingHero(double s0 = 0, double s1 = 0, const std::string& clip = {}, int frames = 0)
{
    FakeHeroBuilder builder;
    for (const auto& [name, count] : ayingClipFrames())
        builder.clip(name, name == clip ? frames : count, [=](int) { return ayingRegistration(s0, s1); });
    return builder;
}

inline StageCast ayingCast(const std::vector<std::int64_t>& scenes)
{
    StageCast cast;
    cast.performer = "aying";
    cast.grid = {2, 3};
    cast.scenes = scenes;
    return cast;
}

} // namespace pellowmar::test
