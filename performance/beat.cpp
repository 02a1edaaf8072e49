/*
 * Evaluates one beat of the hero. frameIndex maps a time to a clip frame, either cycling a loop at
 * its rate or spreading a sequence of indices over the duration. evaluate eases the progress,
 * moves between the given points with an arc, a bounce and a turn, and optionally offsets the
 * position along the turned axis using the frame's anchor. It then packs the result into a
 * HeroFrame.
 */
#include "performance/beat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellowmar {

int Beat::frameIndex(int frameCount, double t) const
{
    if (const auto* loop = std::get_if<Loop>(&frames)) {
        if (frameCount == 0)
            return 0;
        const double steps = t * loop->fps;
        // Huge or non-finite step counts could not be cast to long long, so they fall back to
        // frame 0.
        if (!std::isfinite(steps) || std::abs(steps) > 1e15)
            return 0;
        const auto step = static_cast<long long>(steps); // truncation toward zero
        // Example: t 0.5 at 24 fps gives step 12, and with 10 frames that is frame 2.
        return static_cast<int>(step % frameCount);
    }
    const auto& sequence = std::get<Sequence>(frames);
    if (sequence.indices.empty())
        return 0;
    const auto n = static_cast<long long>(sequence.indices.size());
    // Position in index units, e.g. duration 1 s, 4 indices, t 0.6 gives 2.4 and index 2. A t at
    // or past the duration, or a NaN, shows the last index.
    const double position = t / std::max(duration, 0.0001) * static_cast<double>(n);
    if (!(position < static_cast<double>(n)))
        return sequence.indices.back();
    const long long j = std::max(static_cast<long long>(position), 0LL);
    return sequence.indices[static_cast<std::size_t>(j)];
}

HeroFrame Beat::evaluate(double t, int frameCount, const SpriteHero* hero, const SharedText& title, Point start,
    Point end, double side, double size) const
{
    const double p = t / std::max(duration, 0.0001);
    const double u = p < 0 ? 0 : std::min(p, 1.0);
    double e = u;
    switch (ease) {
    case Ease::linear:
        e = u;
        break;
    case Ease::easeIn:
        e = u * u;
        break;
    case Ease::easeOut:
        e = 1 - (1 - u) * (1 - u);
        break;
    case Ease::easeInOut:
        e = u * u * (3 - 2 * u);
        break;
    }
    double x = start.x + (end.x - start.x) * e;
    // 4e(1 - e) peaks at 1 when e is 0.5, so `arc` is the lift at mid-move in slot sides.
    double y = start.y + (end.y - start.y) * e + side * arc * 4 * e * (1 - e);
    if (hop > 0)
        y += std::abs(std::sin(5 * std::numbers::pi * t)) * side * hop;
    const double angle = (turn.from + e * (turn.to - turn.from)) * (-std::numbers::pi / 180);
    const int frame = frameIndex(frameCount, t);
    if (centred && hero) {
        const SpriteRegistration* registration = hero->registration(clip, static_cast<std::size_t>(std::max(frame, 0)));
        if (registration && registration->anchor.size() >= 2) {
            // r is the anchor row's distance from the frame's middle, scaled by size and
            // displayScale, and the position moves by r along the turned axis.
            const double r = size * (registration->anchor[1] - 0.5) * registration->displayScale;
            x += r * std::sin(angle);
            y -= r * std::cos(angle);
        }
    }
    HeroFrame result;
    result.position = {x, y};
    result.angle = angle;
    result.scale = {facing, 1};
    result.clip = clip;
    result.clipTime = t;
    result.phase = title;
    result.frame = frame;
    result.occlusion = occlusion;
    return result;
}

} // namespace pellowmar
