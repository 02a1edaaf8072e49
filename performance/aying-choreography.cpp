/*
 * Builds the aying story's round plan from still phases, most of them one tick long. The stage
 * lookups in the aying namespace turn slots, scenes and fractions into points. walk, walkToward
 * and walkInto lay down runs of steps between points and across cell edges, while perform and hold
 * play a clip or a single frame in place. Every phase is appended to the RoundPlanBuilder, whose
 * last frame supplies the position, the patches and the walk step that the next primitive
 * continues from. The entrance has to come first, because lastFrame refuses a builder with nothing
 * appended.
 */
#include "performance/aying-choreography.h"

#include "content/performer.h"
#include "performance/aying-stage.h"
#include "performance/story-pairs.h"
#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace pellowmar {

namespace aying {

const Rect& rectOf(const RoundStage& stage, int slot)
{
    // The signed check comes first, so a negative slot is refused before the cast to size_t can
    // turn it into a huge index.
    if (slot < 0 || static_cast<std::size_t>(slot) >= stage.geometry.rects.size())
        throw UnplayableRound("aying: slot outside the stage");
    return stage.geometry.rects[static_cast<std::size_t>(slot)];
}

std::int64_t sceneOf(const RoundStage& stage, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= stage.composition.scenes.size())
        throw UnplayableRound("aying: slot without a scene");
    return stage.composition.scenes[static_cast<std::size_t>(slot)];
}

Point pointIn(const RoundStage& stage, int slot, double fx, double fy)
{
    const Rect& r = rectOf(stage, slot);
    // The rect's y grows upward with maxY at the top, so fy counts down from the top edge: fy
    // 0.615 in a cell from y 0 to 100 gives y = 100 - 61.5 = 38.5.
    return {r.minX() + fx * r.width(), r.maxY() - fy * r.height()};
}

double floorLine(std::int64_t scene)
{
    const auto& lines = AyingChoreography::floorLines();
    // Only scenes 801 to 806 have a line, so crossing the edge of a cell that shows any other
    // scene makes the round unplayable.
    const auto found = lines.find(scene);
    if (found == lines.end())
        throw UnplayableRound("aying: a scene outside the story");
    return found->second;
}

Point home(const RoundStage& stage)
{
    if (stage.route.empty())
        throw UnplayableRound("aying: empty route");
    // These fractions match the 801_borrow entry in clipSpots.
    return pointIn(stage, stage.route.front(), 0.42, 0.615);
}

HeroFrame lastFrame(const RoundPlanBuilder& builder)
{
    auto frame = builder.lastFrame();
    if (!frame)
        throw UnplayableRound("aying: a move before the entrance");
    return *frame;
}

void appendStill(RoundPlanBuilder& builder, double duration, int slot, MotionPhase::Kind kind, HeroFrame frame)
{
    MotionPhase phase;
    phase.duration = duration;
    phase.slot = slot;
    phase.kind = kind;
    // The lambda ignores its time argument and holds its own copy of the frame, so the phase shows
    // that one frame for its whole duration.
    phase.evaluate = [frame = std::move(frame)](double) { return frame; };
    builder.append(std::move(phase));
}

// Example: with extra {802: X} the result is {802: X, 805: pail}, so the base "rail" mask is
// dropped for scene 802.
AyingChoreography::Occlusion merged(const AyingChoreography::Occlusion& extra)
{
    AyingChoreography::Occlusion result = extra;
    // On a shared key the phase's own mask wins, so insert() keeps it.
    for (const auto& entry : AyingChoreography::baseOcclusion())
        result.insert(entry);
    return result;
}

} // namespace aying

using namespace aying;

namespace {

// Each walk step and each frame of a clip played in place is appended with this length of 1/24 s.
constexpr double tick = 1.0 / 24.0;

// Linear search of the built-in roster. It returns null when no performer has the id "aying",
// which leaves the story tables empty.
const Performer* rosterEntry()
{
    for (const Performer& performer : Performer::builtIn())
        if (performer.id == "aying")
            return &performer;
    return nullptr;
}

} // namespace

AyingChoreography::AyingChoreography(std::shared_ptr<const SpriteHero> hero)
    : hero_(std::move(hero))
{
}

const SpriteHero& AyingChoreography::hero() const
{
    // The runtime builds this choreography only for an accepted hero; without
    // one the round is not played rather than failing the process.
    if (!hero_)
        throw UnplayableRound("aying: no sprites");
    return *hero_;
}

const std::map<std::string, Point>& AyingChoreography::clipSpots()
{
    // Each value is an (fx, fy) pair for pointIn: fx from the left edge, fy down from the top
    // edge.
    static const std::map<std::string, Point> spots {
        {"801_borrow", {0.42, 0.615}},
        {"802_shrug", {0.21, 0.67}},
        {"802_blowout", {0.21, 0.67}},
        {"803_warm", {0.43, 0.61}},
        {"803_relight", {0.4, 0.605}},
        {"805_hop", {0.653, 0.67}},
        {"806_ending", {0.73, 0.71}},
    };
    return spots;
}

const std::map<std::int64_t, double>& AyingChoreography::floorLines()
{
    static const std::map<std::int64_t, double> lines {
        {801, 0.67}, {802, 0.67}, {803, 0.67}, {804, 0.685}, {805, 0.685}, {806, 0.725}};
    return lines;
}

const AyingChoreography::Occlusion& AyingChoreography::baseOcclusion()
{
    static const Occlusion masks {{802, "rail"}, {805, "pail"}};
    return masks;
}

const std::array<std::optional<std::string>, 4>& AyingChoreography::laundryStates()
{
    // applyLaundry picks index floor(2 * start) mod 4, so the cycle repeats every 2 s: start in
    // [0.5, 1) gives gust, start in [1.5, 2) gives lull, and the other half seconds erase the
    // patch.
    static const std::array<std::optional<std::string>, 4> states {
        std::nullopt, std::string("gust"), std::nullopt, std::string("lull")};
    return states;
}

const std::vector<std::string>& AyingChoreography::requiredClips()
{
    static const std::vector<std::string> clips {"walk_lit", "walk_dark", "801_borrow", "801_up", "802_shrug",
        "802_blowout", "802_return", "803_warm", "803_relight", "803_rise", "803_hatch", "804_climb", "805_hop",
        "806_ending", "806_turn", "806_stairs", "806_landing"};
    return clips;
}

const std::vector<std::int64_t>& AyingChoreography::storyScenes()
{
    // The lambda runs once, on the first call; a missing performer or story leaves the list empty
    // for the rest of the process.
    static const std::vector<std::int64_t> scenes = [] {
        const Performer* performer = rosterEntry();
        return performer && performer->story ? performer->story->scenes : std::vector<std::int64_t> {};
    }();
    return scenes;
}

const std::vector<std::vector<std::int64_t>>& AyingChoreography::storyPairs()
{
    static const std::vector<std::vector<std::int64_t>> pairs = [] {
        const Performer* performer = rosterEntry();
        return performer && performer->story ? performer->story->pairs : std::vector<std::vector<std::int64_t>> {};
    }();
    return pairs;
}

bool AyingChoreography::supports(const SpriteHero& hero)
{
    if (hero.clips.empty())
        return false;
    for (const std::string& name : requiredClips()) {
        const SpriteClip* clip = hero.clip(name);
        if (!clip)
            return false;
        if (hero.registrations.empty())
            return false;
        const auto rows = hero.registrations.find(name);
        // The rows must match the frame count because shift() looks up one registration for each
        // frame index that is played.
        if (rows == hero.registrations.end() || rows->second.size() != clip->frameCount())
            return false;
        for (const SpriteRegistration& registration : rows->second) {
            // shift() reads exactly two numbers, x then y, and multiplies both into positions, so
            // both must be present and finite.
            if (!registration.shift || registration.shift->size() != 2)
                return false;
            if (!std::isfinite((*registration.shift)[0]) || !std::isfinite((*registration.shift)[1]))
                return false;
        }
    }
    // Downloaded sprites may hold empty clips. A walk picks its step frames
    // modulo the frame count and the look-back shows the last frame of
    // "802_return", so these need at least one frame.
    for (const char* name : {"walk_lit", "walk_dark", "802_return"})
        if (hero.clip(name)->frameCount() == 0)
            return false;
    return true;
}

bool AyingChoreography::fits(const StageGeometry& geometry)
{
    return geometry.isWholeGrid({2, 3});
}

bool AyingChoreography::exchanged(const StageCast& cast)
{
    // Compares the built-in scene order with the cast's scenes over the stored pairs; any swapped
    // pair found makes this true.
    return !swappedStoryPairs(storyScenes(), cast.scenes, storyPairs()).empty();
}

std::vector<int> AyingChoreography::route(const StageGeometry& geometry) const { return snakeRoute(geometry); }

Point AyingChoreography::shift(const RoundStage& stage, const std::string& clip, int frame) const
{
    // A negative frame is mapped to a null registration, and so refused, instead of being cast to
    // a huge size_t.
    const SpriteRegistration* registration
        = frame < 0 ? nullptr : hero().registration(clip, static_cast<std::size_t>(frame));
    if (!registration || !registration->shift || registration->shift->size() != 2)
        throw UnplayableRound("aying: a frame without its shift");
    const double side = stage.slotSide();
    // Shifts are measured in slot sides, and y is negated to point up: shift (0.1, 0.2) on a side
    // of 200 gives (20, -40).
    return {(*registration->shift)[0] * side, -(*registration->shift)[1] * side};
}

int AyingChoreography::slotAt(const RoundStage& stage, Point p)
{
    const auto& rects = stage.geometry.rects;
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(p))
            return static_cast<int>(i);
    // When no rect holds p, the nearest centre is used instead. Only a strictly smaller distance
    // replaces the best, so ties keep the lower slot, and an empty stage yields 0.
    int nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const double distance = std::hypot(rects[i].midX() - p.x, rects[i].midY() - p.y);
        if (distance < best) {
            best = distance;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

AyingChoreography::Patches AyingChoreography::currentPatches(const RoundPlanBuilder& builder)
{
    const auto frame = builder.lastFrame();
    return frame ? frame->patches : Patches {};
}

void AyingChoreography::applyLaundry(Patches& patches, double start)
{
    // floor(2 * start) counts half seconds. Example: start 1.7 gives floor(3.4) = 3, index 3 % 4 =
    // 3, state lull.
    const auto index = static_cast<std::size_t>(static_cast<long long>(std::floor(2 * start)) % 4);
    const auto& state = laundryStates()[index];
    if (state)
        patches.insert_or_assign("laundry", *state);
    else
        patches.erase("laundry");
}

void AyingChoreography::walk(const RoundStage& stage, RoundPlanBuilder& builder, bool lit, const SharedText& title,
    Point from, Point to) const
{
    const std::string clip = lit ? "walk_lit" : "walk_dark";
    const SpriteClip* sprite = hero().clip(clip);
    // A missing clip counts as zero frames, so both cases throw here before the modulo by count
    // below.
    const int count = sprite ? static_cast<int>(sprite->frameCount()) : 0;
    if (count == 0)
        throw UnplayableRound("aying: a walk without frames");
    const double side = stage.slotSide();
    // Steps are spaced 0.014 slot sides apart horizontally, and vertical distance adds none. A
    // 0.45-side entrance gives round(0.45 / 0.014) = 32 steps, and a run shorter than half a step
    // appends nothing.
    const int n = static_cast<int>(std::round(std::abs(to.x - from.x) / (0.014 * side)));
    if (n < 1)
        return;
    // The facing follows the horizontal direction, and a move with no horizontal change faces
    // right.
    builder.facing = to.x >= from.x ? 1 : -1;
    const double facing = builder.facing;

    int first = 0;
    // Continuing with the same walk clip resumes its cycle one frame past the last one shown. The
    // double modulo keeps the index in [0, count), and an unset frame (value_or -1) restarts at 0.
    if (const auto last = builder.lastFrame(); last && last->clip == clip)
        first = ((last->frame.value_or(-1) + 1) % count + count) % count;

    for (int i = 1; i <= n; ++i) {
        // Step i lands i/n of the way along, so the last step is exactly `to` and `from` itself is
        // never shown.
        const Point p {from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n};
        // The slot is recomputed for every step, so a walk across a cell edge switches slot
        // partway through the run.
        const int slot = slotAt(stage, p);
        const int k = (first + i - 1) % count;
        const Point offset = shift(stage, clip, k);
        Patches patches = currentPatches(builder);
        // The cursor is read before this step is appended, so the laundry state is the one at the
        // step's start.
        applyLaundry(patches, builder.cursor);

        HeroFrame frame;
        // The x shift is mirrored by facing, because the frame itself is flipped by scale {facing,
        // 1}.
        frame.position = {p.x + facing * offset.x, p.y + offset.y};
        frame.scale = {facing, 1};
        frame.clip = clip;
        frame.phase = title;
        frame.frame = k;
        frame.occlusion = baseOcclusion();
        frame.patches = std::move(patches);
        appendStill(builder, tick, slot, MotionPhase::Kind::cruise, std::move(frame));
    }
}

void AyingChoreography::walkToward(const RoundStage& stage, RoundPlanBuilder& builder, Point target, int targetSlot,
    bool lit, const SharedText& title) const
{
    const Point current = lastFrame(builder).position;
    const int currentSlot = slotAt(stage, current);
    if (currentSlot != targetSlot) {
        // e picks the exit edge: 1 leaves by the right edge when the target lies to the right, 0
        // by the left. The target cell is entered on the opposite edge.
        const double e = current.x < target.x ? 1 : 0;
        const Rect& here = rectOf(stage, currentSlot);
        // Edge points sit on each scene's floor line, so the cell edge is crossed at floor height
        // whatever height the hero walked at.
        const Point leave {
            here.minX() + e * here.width(), here.maxY() - floorLine(sceneOf(stage, currentSlot)) * here.height()};
        walk(stage, builder, lit, title, current, leave);
        const Rect& there = rectOf(stage, targetSlot);
        const Point enter {there.minX() + (1 - e) * there.width(),
            there.maxY() - floorLine(sceneOf(stage, targetSlot)) * there.height()};
        // Each leg starts from the last appended position, which already includes that frame's
        // shift, rather than from the requested point.
        walk(stage, builder, lit, title, lastFrame(builder).position, enter);
    }
    // This leg always runs; when the hero is already in the target slot it is the only leg walked.
    walk(stage, builder, lit, title, lastFrame(builder).position, target);
}

void AyingChoreography::walkInto(
    const RoundStage& stage, RoundPlanBuilder& builder, const std::string& clip, int slot, bool lit) const
{
    const auto spot = clipSpots().find(clip);
    if (spot == clipSpots().end())
        throw UnplayableRound("aying: a clip without a spot");
    // The walk targets the clip's spot in the cell, so the hero arrives where that clip is then
    // performed.
    walkToward(stage, builder, pointIn(stage, slot, spot->second.x, spot->second.y), slot, lit, "走进下一格");
}

void AyingChoreography::perform(const RoundStage& stage, RoundPlanBuilder& builder, const std::string& clip, int slot,
    const SharedText& title, Placement placement, const std::vector<PatchChange>& changes,
    const Occlusion& occlusion) const
{
    // Clips played in place always face right, and their frames set no scale.
    builder.facing = 1;
    const SpriteClip* sprite = hero().clip(clip);
    const int count = sprite ? static_cast<int>(sprite->frameCount()) : 0;
    // Unlike walk, a missing or empty clip appends nothing and does not throw.
    if (count == 0)
        return;
    // Called only for its check, so a slot outside the stage throws before any frame is appended.
    rectOf(stage, slot);

    Point anchor = placement.point;
    Point lastShift {0, 0};
    if (placement.mode == Placement::Mode::whereStanding)
        anchor = lastFrame(builder).position;
    else if (placement.mode == Placement::Mode::endingAt)
        lastShift = shift(stage, clip, count - 1);
    const Occlusion masks = merged(occlusion);

    // Changes build up on this one copy, so a state set at frame 2 stays for later frames and is
    // read by the entries that follow through currentPatches.
    Patches patches = currentPatches(builder);
    for (int k = 0; k < count; ++k) {
        for (const PatchChange& change : changes) {
            if (change.frame != k)
                continue;
            if (change.state)
                patches.insert_or_assign(change.patch, *change.state);
            else
                patches.erase(change.patch);
        }
        // Applied after the changes, so the laundry cycle overrides any change made to the same
        // patch.
        applyLaundry(patches, builder.cursor);
        const Point offset = shift(stage, clip, k);

        HeroFrame frame;
        frame.position = {anchor.x + (offset.x - lastShift.x), anchor.y + (offset.y - lastShift.y)};
        frame.clip = clip;
        frame.phase = title;
        frame.frame = k;
        frame.occlusion = masks;
        frame.patches = patches;
        appendStill(builder, tick, slot, MotionPhase::Kind::perform, std::move(frame));
    }
}

void AyingChoreography::hold(const RoundStage& stage, RoundPlanBuilder& builder, double duration, int slot,
    const SharedText& title, const std::string& clip, int frameIndex) const
{
    // Called only for its range check on the slot.
    rectOf(stage, slot);
    HeroFrame frame;
    frame.position = lastFrame(builder).position;
    // Unlike perform, this keeps whatever facing the last walk left.
    frame.scale = {builder.facing, 1};
    frame.clip = clip;
    frame.phase = title;
    frame.frame = frameIndex;
    frame.occlusion = baseOcclusion();
    frame.patches = currentPatches(builder);
    applyLaundry(frame.patches, builder.cursor);
    appendStill(builder, duration, slot, MotionPhase::Kind::perform, std::move(frame));
}

void AyingChoreography::entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    // Step counts are distances over the slot side; a stage without a proper
    // side has none.
    if (!(stage->slotSide() > 0) || !std::isfinite(stage->slotSide()))
        throw UnplayableRound("aying: a stage without a slot side");
    builder.facing = 1;
    const Point h = home(*stage);
    // Starts 0.45 sides left of home at the same height and walks right onto it with the dark walk
    // clip.
    walk(*stage, builder, false, "入场", {h.x - 0.45 * stage->slotSide(), h.y}, h);
}

void AyingChoreography::transition(int, const RoundStagePtr&, RoundPlanBuilder&) const
{
    // Every move into a cell belongs to the act of the cell being entered.
}

void AyingChoreography::exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const
{
    const Point h = home(*stage);
    // The entrance in reverse: from home back out 0.45 sides to the left, so the steps face left.
    walk(*stage, builder, false, "收场", h, {h.x - 0.45 * stage->slotSide(), h.y});
}

void AyingChoreography::closingFrame(const RoundStage& stage, RoundPlanBuilder& builder) const
{
    builder.facing = 1;
    HeroFrame frame;
    // home() runs before route.front() below and throws on an empty route, so front() is never
    // reached on an empty route.
    frame.position = home(stage);
    frame.clip = "walk_dark";
    frame.phase = "转身";
    frame.frame = 0;
    frame.occlusion = baseOcclusion();
    frame.patches = currentPatches(builder);
    applyLaundry(frame.patches, builder.cursor);
    appendStill(builder, tick, stage.route.front(), MotionPhase::Kind::perform, std::move(frame));
}

} // namespace pellowmar
