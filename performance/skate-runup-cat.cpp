// The cat of the skate-runup scenes and the sprite check. The cat rests in an
// idle loop and hops once each time the skater's visible outline first
// overlaps its cell.
#include "performance/skate-runup-choreography.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellowmar {

namespace {

// Builds names "f000", "f001" and so on, zero-padded to three digits. numberedStates(56) yields
// f000 through f055.
std::vector<std::string> numberedStates(int count)
{
    std::vector<std::string> states;
    states.reserve(static_cast<std::size_t>(count));
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "f%03d", i);
        states.emplace_back(name);
    }
    return states;
}

bool inUnitRange(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

} // namespace

// The list is built once on first call and shared by every later call.
const std::vector<SkateRunupChoreography::ClipNeed>& SkateRunupChoreography::requiredClips()
{
    // The frame counts are those the key frames and the stride reach.
    static const std::vector<ClipNeed> clips {
        {"push_off_right", 73},
        {"kickflip_left", 56},
        {"brake_shrug_right", 73},
        {"rail_mount_left", 17},
        {"rail_slide_left", 39},
        {"rail_dismount_left", 39},
        {"brake_collect_left", 56},
        {"carry_walk_left", 39},
        {"place_board_right", 56},
        {"bowl_drop_right", 39},
        {"bowl_pump_up_right", 39},
        {"carve_left", 39},
        {"gap_ollie_right", 57},
    };
    return clips;
}

// Accepts a hero only if every required clip has exactly one registration per frame and at least
// the listed frame count. Each registration must carry sane ink bounds, shift, scale, standing
// height and anchor. Both cat patches must also have the state counts that environmentTracks
// builds: 39 states for the hop and 56 for the idle.
bool SkateRunupChoreography::supports(const SpriteHero& hero)
{
    if (hero.clips.empty() || hero.registrations.empty())
        return false;
    for (const ClipNeed& need : requiredClips()) {
        const SpriteClip* clip = hero.clip(need.name);
        const auto rows = hero.registrations.find(need.name);
        if (!clip || rows == hero.registrations.end())
            return false;
        if (rows->second.size() != clip->frameCount())
            return false;
        // Downloaded sprites may be shorter than the key frames ask for.
        if (clip->frameCount() < need.frames)
            return false;
        for (const SpriteRegistration& r : rows->second) {
            if (!r.inkBounds || r.inkBounds->size() != 4)
                return false;
            const std::vector<double>& ink = *r.inkBounds;
            // Every bound must be finite and within [0, 1], and the first pair must lie strictly
            // below the second pair, so an empty or inverted box is refused.
            if (!std::all_of(ink.begin(), ink.end(), inUnitRange) || !(ink[0] < ink[2]) || !(ink[1] < ink[3]))
                return false;
            if (!r.shift || r.shift->size() != 2 || !std::isfinite((*r.shift)[0]) || !std::isfinite((*r.shift)[1]))
                return false;
            // The negated comparison also fails when the scale is NaN, so NaN is refused rather
            // than slipping through.
            if (!(std::abs(r.displayScale - 0.7241379310344828) <= 1e-5))
                return false;
            if (!r.calibratedStandingHeight || !(std::abs(*r.calibratedStandingHeight - 0.6666666666666666) <= 1e-5))
                return false;
            // The cell edges and the ink box are placed from the anchor.
            if (r.anchor.size() < 2 || !std::isfinite(r.anchor[0]) || !std::isfinite(r.anchor[1]))
                return false;
        }
    }
    const auto hop = hero.patches.find("cat_hop_reset");
    const auto idle = hero.patches.find("cat_idle");
    return hop != hero.patches.end() && hop->second.states.size() == 39 && idle != hero.patches.end()
        && idle->second.states.size() == 56;
}

std::optional<Rect> SkateRunupChoreography::inkRect(
    const HeroFrame& frame, const SpriteRegistration& registration, double size)
{
    // Frames at or below 0.001 opacity count as invisible and are not measured.
    if (!(frame.opacity > 0.001) || !registration.inkBounds || registration.inkBounds->size() != 4)
        return std::nullopt;
    // A frame whose anchor cannot be read is not measured.
    if (registration.anchor.size() < 2)
        return std::nullopt;
    const std::vector<double>& ink = *registration.inkBounds;
    const double ax = registration.anchor[0];
    const double ay = registration.anchor[1];
    const double d = size * registration.displayScale;
    const double cosine = std::cos(frame.angle);
    const double sine = std::sin(frame.angle);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto& [cx, cy] : {std::pair {ink[0], ink[1]}, std::pair {ink[2], ink[1]}, std::pair {ink[0], ink[3]},
             std::pair {ink[2], ink[3]}}) {
        const double dx = frame.scale.width * d * (cx - ax);
        const double dy = frame.scale.height * d * (ay - cy);
        const double x = frame.position.x + (dx * cosine - dy * sine);
        const double y = frame.position.y + (dx * sine + dy * cosine);
        if (first) {
            minX = maxX = x;
            minY = maxY = y;
            first = false;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return Rect {minX, minY, maxX - minX, maxY - minY};
}

// Returns nullopt when there is no cat scene or it has no rect. Otherwise it returns one arrival
// per visit to the cat's slot: the first moment the skater's ink box overlaps the cell with
// positive area. A visit that never overlaps adds nothing, so the vector may be empty.
std::optional<std::vector<double>> SkateRunupChoreography::catArrivals(
    const RoundStage& stage, const RoundPlan& plan) const
{
    const auto cat = catScene();
    if (!cat)
        return std::nullopt;
    const auto& scenes = stage.composition.scenes;
    const auto found = std::find(scenes.begin(), scenes.end(), *cat);
    if (found == scenes.end())
        return std::nullopt;
    const auto k = static_cast<std::size_t>(found - scenes.begin());
    if (k >= stage.geometry.rects.size())
        return std::nullopt;
    const Rect cell = stage.geometry.rects[k];
    const int catSlot = static_cast<int>(k);

    const auto overlaps = [&](const MotionPhase& phase, double t) {
        const HeroFrame frame = phase.evaluate(t);
        if (!frame.frame || !hero_)
            return false;
        const SpriteRegistration* r
            = *frame.frame < 0 ? nullptr : hero_->registration(frame.clip, static_cast<std::size_t>(*frame.frame));
        if (!r)
            return false;
        const auto ink = inkRect(frame, *r, stage.size);
        if (!ink)
            return false;
        const Rect common = ink->intersection(cell);
        // A shared edge or corner has zero width or height, so touching alone does not count.
        return !common.isEmpty() && common.width() > 0 && common.height() > 0;
    };

    std::vector<double> arrivals;
    const auto& entries = plan.entries;
    std::size_t i = 0;
    while (i < entries.size()) {
        // A visit: the run of consecutive entries in one slot.
        std::size_t end = i;
        while (end < entries.size() && entries[end].phase.slot == entries[i].phase.slot)
            ++end;
        if (entries[i].phase.slot == catSlot) {
            for (std::size_t e = i; e < end; ++e) {
                const MotionPhase& phase = entries[e].phase;
                const double start = entries[e].start;
                const double duration = phase.duration;
                // An entry that already overlaps at its start arrives at that start with no
                // search.
                if (overlaps(phase, 0)) {
                    arrivals.push_back(start);
                    break;
                }
                // Samples at 96 per second, so a 0.5 s entry is checked at 48 points. A duration
                // under 2/96 s still gets one check at its end.
                int n = static_cast<int>(duration * 96);
                if (n < 2)
                    n = 1;
                bool arrived = false;
                for (int j = 1; j <= n && !arrived; ++j) {
                    const double tj = duration * j / n;
                    if (!overlaps(phase, tj))
                        continue;
                    double lo = duration * (j - 1) / n;
                    double hi = tj;
                    // Twenty-four halvings shrink the bracket between the last miss and the first
                    // hit to 1/2^24 of a sample step. hi stays on the overlapping side.
                    for (int step = 0; step < 24; ++step) {
                        const double mid = (lo + hi) / 2;
                        if (overlaps(phase, mid))
                            hi = mid;
                        else
                            lo = mid;
                    }
                    arrivals.push_back(start + hi);
                    arrived = true;
                }
                if (arrived)
                    break;
            }
        }
        i = end;
    }
    return arrivals;
}

// Without a cat scene or slot there are no tracks. Otherwise there is one track: the 56-state idle
// loop starting at 0, plus one 39-state hop starting at each arrival.
std::vector<ChoreoEnvironmentTrack> SkateRunupChoreography::environmentTracks(
    const RoundStagePtr& stage, const RoundPlan& plan) const
{
    const auto arrivals = catArrivals(*stage, plan);
    if (!arrivals)
        return {};
    // Both state lists are made once and reused by every call.
    static const std::vector<std::string> idleStates = numberedStates(56);
    static const std::vector<std::string> hopStates = numberedStates(39);
    ChoreoEnvironmentTrack track;
    track.idle = {"cat_idle", idleStates, 0, 24};
    for (double arrival : *arrivals) {
        ChoreoPatchTrack reaction {"cat_hop_reset", hopStates, arrival, 24};
        // Visits of one cell lie seconds apart, so hops never overlap; should a
        // hop still start before the previous one ends, it is left out rather
        // than cut into the one playing.
        if (!track.reactions.empty() && track.reactions.back().end() > reaction.start)
            continue;
        track.reactions.push_back(std::move(reaction));
    }
    return {track};
}

} // namespace pellowmar
