/*
 * Evaluates the tracks a choreography adds to a plan. A patch track maps a time to one state by
 * its frame rate. An environment track plays whichever reaction covers the time, and otherwise
 * fills the gap around it with whole cycles of its idle loop. A prop track interpolates between
 * its key frames linearly and turns the result into a SceneProp.
 */
#include "performance/choreo-tracks.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

std::map<std::string, std::string> ChoreoPatchTrack::state(double x) const
{
    if (states.empty() || !(fps > 0) || x < start || x >= end())
        return {};
    // The 1e-9 moves a time that falls on a frame boundary by rounding error onto the later frame,
    // and the clamp keeps the index within the states.
    const double position = std::floor((x - start) * fps + 1e-9);
    const double last = static_cast<double>(states.size() - 1);
    const auto i = static_cast<std::size_t>(std::clamp(position, 0.0, last));
    return {{name, states[i]}};
}

std::map<std::string, std::string> ChoreoEnvironmentTrack::states(double time, double lower, double upper) const
{
    for (const ChoreoPatchTrack& reaction : reactions) {
        if (reaction.start <= time && time < reaction.end())
            return reaction.state(time);
    }

    // The gap starts at the end of the last reaction, scanning from the back, that has ended by
    // `time`; otherwise it starts at `lower`.
    double gapStart = lower;
    for (auto it = reactions.rbegin(); it != reactions.rend(); ++it) {
        if (!(it->end() > time)) {
            gapStart = it->end();
            break;
        }
    }
    gapStart = std::max(gapStart, lower);

    double gapEnd = upper;
    for (const ChoreoPatchTrack& reaction : reactions) {
        if (reaction.start > time) {
            gapEnd = reaction.start;
            break;
        }
    }
    gapEnd = std::min(gapEnd, upper);

    if (idle.states.empty() || !(idle.fps > 0))
        return {};
    const double cycle = idle.end();
    if (!(cycle > 0))
        return {};
    // Only whole idle cycles are played: a 2.5 s gap with a 1 s cycle plays two cycles from
    // gapStart and leaves the last 0.5 s empty.
    double cycles = std::floor((gapEnd - gapStart) / cycle + 1e-9);
    if (cycles < 0)
        cycles = 0;
    if (gapStart <= time && time < gapStart + cycles * cycle)
        return idle.state(std::fmod(time - gapStart, cycle));
    return {};
}

std::optional<SceneProp> ChoreoPropTrack::prop(double tick) const
{
    if (keys.empty())
        return std::nullopt;
    // A prop lasts until one tick past its last key, and the epsilons keep boundary ticks from
    // dropping out.
    if (tick < keys.front()[0] - 1e-6 || tick >= keys.back()[0] + 1 - 1e-9)
        return std::nullopt;
    // The last key whose tick is not after tick + 1e-6.
    const auto after = std::upper_bound(keys.begin(), keys.end(), tick + 1e-6,
        [](double value, const Key& key) { return value < key[0]; });
    const std::size_t a = after == keys.begin() ? 0 : static_cast<std::size_t>(after - keys.begin()) - 1;
    // At the last key b equals a, so w stays 0 and that key is held.
    const std::size_t b = std::min(a + 1, keys.size() - 1);
    const Key& first = keys[a];
    const Key& second = keys[b];
    double w = 0;
    if (second[0] > first[0])
        w = std::clamp((tick - first[0]) / (second[0] - first[0]), 0.0, 1.0);
    Key value {};
    // Index 0, the tick, is not interpolated and stays 0 in value.
    for (std::size_t i = 1; i < 8; ++i)
        value[i] = first[i] + w * (second[i] - first[i]);
    // Index 7 holds the opacity; a prop at or below 0.001 is not returned.
    if (!(value[7] > 0.001))
        return std::nullopt;
    SceneProp prop;
    prop.id = id;
    prop.scene = scene;
    prop.image = image;
    prop.width = width;
    prop.front = front;
    prop.center = {value[1], value[2]};
    // Keys hold a, c, b, d in positions 3 to 6.
    prop.transform = {value[3], value[5], value[4], value[6], 0, 0};
    prop.opacity = static_cast<float>(std::min(value[7], 1.0));
    return prop;
}

} // namespace pellowmar
