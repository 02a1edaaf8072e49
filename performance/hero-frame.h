#pragma once
// What the stage view draws for one instant of a round: the hero and everything
// the choreography's tracks place around it. Stage positions are in points with
// y growing upwards; angles are in radians.
#include "base/geometry.h"
#include "performance/shared-text.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// An affine transform (a, b, c, d, tx, ty) in the usual 2-D layout:
// x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;
    bool operator==(const AffineTransform&) const = default;
};

// An additional sprite drawn with the hero.
struct HeroEffect {
    std::string clip;
    Point position;
    double scale = 1;
    float opacity = 1;
    double angle = 0;
    bool operator==(const HeroEffect&) const = default;
};

// Another character on the stage, drawn in one scene.
struct SupportingActor {
    std::string id;
    std::int64_t scene = 0; // a scene id as listed in StageCast::scenes
    std::string clip;
    int frame = 0;
    Point position;
    double facing = 1; // 1 or -1
    float opacity = 1;
    bool visibleWithoutHero = false; // stays visible while the hero is not
    bool operator==(const SupportingActor&) const = default;
};

// An image of the performer's prop atlas placed in a scene.
struct SceneProp {
    std::string id;
    std::int64_t scene = 0; // a scene id as listed in StageCast::scenes
    std::string image;
    Point center;
    double width = 0; // points
    AffineTransform transform;
    float opacity = 1;
    bool front = false; // in front of the hero rather than behind
    bool operator==(const SceneProp&) const = default;
};

struct HeroFrame {
    Point position; // the hero's anchor point on the stage
    double angle = 0;
    // width: horizontal scale carrying the facing sign; height: vertical scale.
    Size scale {1, 1};
    std::string clip;
    double clipTime = 0; // used when `frame` is absent
    SharedText phase;    // title of the current phase; no view shows it
    std::optional<int> frame;
    float opacity = 1;
    bool clipToPanels = false;
    bool clipToSlot = false;
    // Scene id to the name of one of that scene's occlusion masks, drawn in
    // front of the hero wherever the scene is shown.
    std::map<std::int64_t, std::string> occlusion;
    std::vector<HeroEffect> effects;
    std::vector<SupportingActor> supportingActors;
    // Scene patch name to the name of its current state.
    std::map<std::string, std::string> patches;
    std::vector<SceneProp> props;

    bool operator==(const HeroFrame&) const = default;
};

} // namespace pellowmar
