/*
 * Evaluates and decorates round plans. frame() finds the entry covering a round time by binary
 * search, and the overlay functions rewrite a frame's patches, supporting actors or props from
 * tracks. The adding and overlaying methods return a copy in which every entry's evaluate is
 * wrapped: it calls the original, then applies one overlay at absolute round time, with all
 * entries sharing one track vector. RoundPlanBuilder lays phases end to end by advancing a cursor
 * and caps how many there are.
 */
#include "performance/round-plan.h"

#include "performance/unplayable-round.h"

#include <algorithm>
#include <memory>
#include <set>

namespace pellowmar {

namespace {

// A round longer than this many phases is taken as runaway input (a downloaded
// tick count in the billions) rather than a performance; building stops there.
constexpr std::size_t maximumEntries = 50'000;

// The loop and duration are captured from the plan as it is at this call. Each call adds another
// closure around the previous evaluate, so stacked overlays run in the order they were added.
template <class Track, class Overlay>
RoundPlan wrapped(const RoundPlan& plan, std::vector<Track> tracks, Overlay overlay)
{
    if (tracks.empty())
        return plan;
    RoundPlan result = plan;
    const auto shared = std::make_shared<const std::vector<Track>>(std::move(tracks));
    const RoundPlan::Range loop = plan.loop;
    const double duration = plan.duration;
    for (RoundPlan::Entry& entry : result.entries) {
        // The overlays compare round time with the loop, so local time is shifted by the entry's
        // start; e.g. t = 0.5 in an entry starting at 3.0 is time 3.5.
        const double start = entry.start;
        const SharedFunction<HeroFrame(double)> inner = entry.phase.evaluate;
        entry.phase.evaluate = [start, inner, shared, loop, duration, overlay](double t) {
            HeroFrame frame = inner(t);
            overlay(frame, start + t, loop, duration, *shared);
            return frame;
        };
    }
    return result;
}

} // namespace

RoundPlan::Moment RoundPlan::frame(double t) const
{
    if (entries.empty())
        return {};
    // A t before 0 shows the first entry, and one past the end shows the last entry at its end.
    t = std::clamp(t, 0.0, std::max(duration, 0.0));
    std::size_t low = 0;
    std::size_t high = entries.size() - 1;
    while (low < high) {
        // The upper midpoint makes low = middle always move forward; with low 0 and high 1 a lower
        // midpoint would loop forever. Finds the last start not after t: starts 0, 2, 5 with t = 3
        // end at entry 1.
        const std::size_t middle = (low + high + 1) / 2;
        if (t >= entries[middle].start)
            low = middle;
        else
            high = middle - 1;
    }
    const Entry& entry = entries[low];
    // Capping at the phase's duration makes a gap before the next start hold the phase's final
    // frame.
    const double local = std::min(t - entry.start, entry.phase.duration);
    return {entry.phase.evaluate ? entry.phase.evaluate(local) : HeroFrame {}, entry.phase};
}

void RoundPlan::environmentOverlay(HeroFrame& frame, double time, Range loop, double duration,
    const std::vector<ChoreoEnvironmentTrack>& tracks)
{
    // Picks the segment holding the time: before the loop, inside it, or after it up to the
    // duration. E.g. with loop [2, 8) and duration 10, time 9 gives lower 8 and upper 10.
    double lower = loop.upperBound;
    double upper = duration;
    if (time < loop.lowerBound) {
        lower = 0;
        upper = loop.lowerBound;
    } else if (time < loop.upperBound) {
        lower = loop.lowerBound;
        upper = loop.upperBound;
    }
    for (const ChoreoEnvironmentTrack& track : tracks) {
        // Every patch the track owns is erased before its current states go in, so a patch the
        // track does not return for this time does not linger from the inner frame.
        frame.patches.erase(track.idle.name);
        for (const ChoreoPatchTrack& reaction : track.reactions)
            frame.patches.erase(reaction.name);
        for (auto& [name, state] : track.states(time, lower, upper))
            frame.patches.insert_or_assign(name, state);
    }
}

void RoundPlan::actorOverlay(HeroFrame& frame, double time, Range loop, const std::vector<ChoreoActorTrack>& tracks)
{
    if (time < loop.lowerBound || time >= loop.upperBound)
        return;
    const double h = time - loop.lowerBound;
    std::vector<SupportingActor> active;
    for (const ChoreoActorTrack& track : tracks) {
        const double u = h - track.start;
        // The 1e-9 slack lets rounding, such as u = -1e-10 at a track's start, still count as
        // active; u is clamped so evaluate never gets a negative time.
        if (u >= -1e-9 && u < track.duration - 1e-9 && track.evaluate)
            active.push_back(track.evaluate(std::max(u, 0.0)));
    }
    if (active.empty())
        return;
    // An active actor replaces any frame actor with the same id instead of duplicating it.
    std::set<std::string> ids;
    for (const SupportingActor& actor : active)
        ids.insert(actor.id);
    std::erase_if(frame.supportingActors, [&](const SupportingActor& actor) { return ids.contains(actor.id); });
    frame.supportingActors.insert(frame.supportingActors.end(), active.begin(), active.end());
}

void RoundPlan::propOverlay(HeroFrame& frame, double time, Range loop, const std::vector<ChoreoPropTrack>& tracks)
{
    if (time < loop.lowerBound || time >= loop.upperBound)
        return;
    // 24 ticks per unit of loop time; e.g. 0.5 into the loop is tick 12.
    const double tick = (time - loop.lowerBound) * 24;
    // Inside the loop the props are replaced wholesale, even when no track yields one.
    frame.props.clear();
    for (const ChoreoPropTrack& track : tracks) {
        if (auto prop = track.prop(tick))
            frame.props.push_back(std::move(*prop));
    }
}

RoundPlan RoundPlan::addingEnvironment(std::vector<ChoreoEnvironmentTrack> tracks) const
{
    return wrapped(*this, std::move(tracks), &RoundPlan::environmentOverlay);
}

RoundPlan RoundPlan::overlayingTracks(std::vector<ChoreoActorTrack> tracks) const
{
    // The lambda drops the duration, which actorOverlay does not take, to fit wrapped's call
    // shape.
    return wrapped(*this, std::move(tracks),
        [](HeroFrame& frame, double time, Range loop, double, const std::vector<ChoreoActorTrack>& list) {
            actorOverlay(frame, time, loop, list);
        });
}

RoundPlan RoundPlan::overlayingTracks(std::vector<ChoreoPropTrack> tracks) const
{
    return wrapped(*this, std::move(tracks),
        [](HeroFrame& frame, double time, Range loop, double, const std::vector<ChoreoPropTrack>& list) {
            propOverlay(frame, time, loop, list);
        });
}

void RoundPlanBuilder::append(MotionPhase phase)
{
    // The check comes before the push, so a plan never holds more than maximumEntries phases; the
    // throw abandons the whole round.
    if (entries.size() >= maximumEntries)
        throw UnplayableRound("the round has too many phases");
    // The duration is read before the phase is moved.
    const double duration = phase.duration;
    entries.push_back({cursor, std::move(phase)});
    cursor += duration;
}

std::optional<HeroFrame> RoundPlanBuilder::lastFrame() const
{
    if (entries.empty() || !entries.back().phase.evaluate)
        return std::nullopt;
    // A last entry without an evaluate gives none, just like an empty builder.
    return entries.back().phase.evaluate(entries.back().phase.duration);
}

} // namespace pellowmar
