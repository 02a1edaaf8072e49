#pragma once
// A synthetic shiyue hero: the walk, hop, float and act clips of the nine
// scenes and the two whole clips, every frame standing on its anchor with its
// centre, contact and body bounds.
#include "performance/shiyue-choreography.h"
#include "tests/performance/fake-hero.h"

#include <string>
#include <vector>

namespace pellowmar::test {

// The story arrangement in row order: the route 0, 1, 2, 5, 8, 7, 6, 3, 4 meets
// the acts in the order 701 to 709.
inline const std::vector<std::int64_t> shiyueStoryCells {701, 702, 703, 708, 709, 704, 707, 706, 705};

inline SpriteRegistration shiyueRegistration(int)
{
    SpriteRegistration r;
    r.anchor = {0.5, 0.9};
    r.displayScale = 1;
    r.centre = std::vector<double> {0.5, 0.6};
    r.contact = std::vector<double> {0.62, 0.9};
    r.bodyBounds = std::vector<double> {0.2, 0.1, 0.8, 0.95};
    return r;
}

inline FakeHeroBuilder shiyueHero()
{
    FakeHeroBuilder builder;
    for (int c = 701; c <= 709; ++c) {
        const std::string prefix = std::to_string(c) + "_";
        builder.clip(prefix + "walk", 8, shiyueRegistration);
        builder.clip(prefix + "hop", 8, shiyueRegistration);
        builder.clip(prefix + "float", 8, shiyueRegistration);
        builder.clip(prefix + "act", c == 702 ? 8 : 6, shiyueRegistration);
    }
    builder.clip("707_grasp", 29, shiyueRegistration);
    builder.clip("708_climb", 73, shiyueRegistration);
    return builder;
}

inline StageCast shiyueCast(const std::vector<std::int64_t>& scenes)
{
    StageCast cast;
    cast.performer = "shiyue";
    cast.grid = {3, 3};
    cast.scenes = scenes;
    return cast;
}

} // namespace pellowmar::test
