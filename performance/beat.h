#pragma once
// One timed pose of the hero between two points, with easing, an arc over the
// move, a bounce and a turn.
#include "base/geometry.h"
#include "performance/hero-frame.h"
#include "performance/sprite-hero.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellowmar {

struct Beat {
    // Frame indices spread evenly over the duration.
    struct Sequence {
        std::vector<int> indices;
        bool operator==(const Sequence&) const = default;
    };
    // The clip's frames cycling at a rate.
    struct Loop {
        double fps = 24;
        bool operator==(const Loop&) const = default;
    };
    using Frames = std::variant<Sequence, Loop>;
    enum class Ease { linear, easeIn, easeOut, easeInOut };
    enum class Role { act, arrive, leave };
    struct Turn {
        double from = 0; // degrees
        double to = 0;
        bool operator==(const Turn&) const = default;
    };

    double duration = 0;
    std::string clip;
    Frames frames = Loop {};
    Point from;
    std::optional<Point> to; // the user resolves the end point and passes it to evaluate
    Ease ease = Ease::linear;
    double arc = 0;  // in units of the side passed to evaluate
    Turn turn;
    bool centred = false; // positions are the frame's centre, so it turns about it
    double hop = 0;       // bounce height, in units of the side
    Role role = Role::act;
    double facing = 1;
    std::map<std::int64_t, std::string> occlusion;

    // The clip frame at time t for a clip of `frameCount` frames (not 0 for a
    // loop); a sequence needs at least one index.
    int frameIndex(int frameCount, double t) const;

    // The hero at time t moving from `start` to `end`; `side` is the unit of arc
    // and hop (the slot side), `size` the character size.
    HeroFrame evaluate(double t, int frameCount, const SpriteHero* hero, const SharedText& title, Point start,
        Point end, double side, double size) const;
};

} // namespace pellowmar
