/*
 * Builds the round plan for the shiyue story. Free helpers in namespace shiyue look up a slot's
 * rectangle, scene and act, and append still phases. A static table writes each of the nine scenes
 * as a list of steps. supports() checks a sprite hero against the clip and registration contract,
 * and fits() checks the grid. entrance() fades the hero in at the first route slot. act() turns
 * every step of a slot's scene into phases through the shared building blocks, and exit() holds
 * and fades out. act() and exit() read the builder's last frame, so entrance() must have appended
 * first.
 */
#include "performance/shiyue-choreography.h"

#include "performance/beat.h"
#include "performance/shiyue-stage.h"
#include "performance/unplayable-round.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pellowmar {

namespace shiyue {

// Bounds-checks the slot against the measured rectangles, so an index outside them makes the round
// unplayable instead of reading past the vector.
const Rect& rectOf(const RoundStage& stage, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= stage.geometry.rects.size())
        throw UnplayableRound("shiyue: slot outside the stage");
    return stage.geometry.rects[static_cast<std::size_t>(slot)];
}

// The scene id of a slot comes from the stage composition, which is indexed like the rectangles. A
// missing entry throws the same way.
std::int64_t sceneOf(const RoundStage& stage, int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= stage.composition.scenes.size())
        throw UnplayableRound("shiyue: slot without a scene");
    return stage.composition.scenes[static_cast<std::size_t>(slot)];
}

// Looks the scene up in the static act table. An id with no entry, such as 710, makes the round
// unplayable.
const ShiyueChoreography::Act& actOf(std::int64_t scene)
{
    const auto found = ShiyueChoreography::acts().find(scene);
    if (found == ShiyueChoreography::acts().end())
        throw UnplayableRound("shiyue: a scene outside the story");
    return found->second;
}

// Places the floor line the act's floor fraction below the top edge (maxY). Example: maxY 300,
// height 100 and floor 0.735 give 300 - 73.5 = 226.5.
double floorLineOf(const RoundStage& stage, int slot)
{
    const Rect& r = rectOf(stage, slot);
    return r.maxY() - actOf(sceneOf(stage, slot)).floor * r.height();
}

// The clip name is the slot's scene id, an underscore and the pose. Example: scene 703 with "walk"
// gives "703_walk".
std::string clipOf(const RoundStage& stage, int slot, const std::string& pose)
{
    return std::to_string(sceneOf(stage, slot)) + "_" + pose;
}

// Every move starts from the last appended frame. An empty builder means a move came before
// entrance(), and the round cannot be played.
HeroFrame lastFrame(const RoundPlanBuilder& builder)
{
    auto frame = builder.lastFrame();
    if (!frame)
        throw UnplayableRound("shiyue: a move before the entrance");
    return *frame;
}

// Turns a Still into one phase lasting ticks * tick that returns the same frame for every t. A
// missing facing falls back to the builder's current facing, and the vertical scale stays 1.
void appendStill(RoundPlanBuilder& builder, int ticks, int slot, MotionPhase::Kind kind, Still still)
{
    HeroFrame frame;
    frame.position = still.position;
    frame.scale = {still.facing.value_or(builder.facing), 1};
    frame.clip = std::move(still.clip);
    frame.phase = std::move(still.title);
    frame.frame = still.frame;
    frame.opacity = still.opacity;
    frame.occlusion = std::move(still.occlusion);

    MotionPhase phase;
    phase.duration = ticks * tick;
    phase.slot = slot;
    phase.kind = kind;
    // The frame is moved into the lambda, so the phase owns its copy. The progress argument is
    // ignored.
    phase.evaluate = [frame = std::move(frame)](double) { return frame; };
    builder.append(std::move(phase));
}

} // namespace shiyue

using namespace shiyue;

namespace {

using Step = ShiyueChoreography::Step;
using Kind = MotionPhase::Kind;

// Shorthands for the act table below. Each one wraps its arguments in the matching Step
// alternative.
Step walk(double to) { return {Step::Walk {to}}; }
Step face(double facing) { return {Step::Face {facing}}; }
Step hold(int frame, int ticks) { return {Step::Hold {frame, ticks}}; }
Step hop(double x, double y, bool settle) { return {Step::Hop {{x, y}, settle}}; }
Step lantern(int frame, int ticks, double x, double y) { return {Step::Lantern {frame, ticks, {x, y}}}; }
Step look(int ticks) { return {Step::Look {ticks}}; }
Step kneel(int ticks) { return {Step::Kneel {ticks}}; }
Step gesture(std::string pose, std::vector<int> frames, double x, double y, int ticks, double arc)
{
    return {Step::Gesture {std::move(pose), std::move(frames), {x, y}, ticks, arc}};
}
Step movie(std::string pose) { return {Step::Movie {std::move(pose)}}; }

// Requires an exact count: an absent vector fails, and so does one of any other length.
bool hasNumbers(const std::optional<std::vector<double>>& values, std::size_t count)
{
    return values && values->size() == count;
}

// Unlike hasNumbers, this also accepts longer vectors.
bool hasAtLeast(const std::optional<std::vector<double>>& values, std::size_t count)
{
    return values && values->size() >= count;
}

// Frames 3 to 5 of the hop and float clips are the flight poses; hops, falls
// and floats measure the body with their anchors, centres and contacts.
bool flightPosesMeasurable(const SpriteHero& hero, const std::string& clip)
{
    // Each flight frame needs an anchor and a centre with at least two numbers. A contact is
    // optional, but if present it must hold at least two.
    for (std::size_t frame = 3; frame <= 5; ++frame) {
        const SpriteRegistration* r = hero.registration(clip, frame);
        if (!r || r->anchor.size() < 2 || !hasAtLeast(r->centre, 2))
            return false;
        if (r->contact && r->contact->size() < 2)
            return false;
    }
    return true;
}

// A missing clip gives -1. That never equals a required frame count, so supports() rejects the
// hero.
int frameCountOf(const SpriteHero& hero, const std::string& name)
{
    const SpriteClip* clip = hero.clip(name);
    return clip ? static_cast<int>(clip->frameCount()) : -1;
}

} // namespace

ShiyueChoreography::ShiyueChoreography(std::shared_ptr<const SpriteHero> hero)
    : hero_(std::move(hero))
{
}

const SpriteHero& ShiyueChoreography::hero() const
{
    // The runtime builds this choreography only for an accepted hero; without
    // one the round is not played rather than failing the process.
    if (!hero_)
        throw UnplayableRound("shiyue: no sprites");
    return *hero_;
}

// A negative frame is treated like a missing registration. Either that, or a short anchor or
// centre, makes the round unplayable, which lets callers index anchor[1] and centre[1] without
// checks.
const SpriteRegistration& ShiyueChoreography::registration(const std::string& clip, int frame) const
{
    const SpriteRegistration* r = frame < 0 ? nullptr : hero().registration(clip, static_cast<std::size_t>(frame));
    if (!r || r->anchor.size() < 2 || !r->centre || r->centre->size() < 2)
        throw UnplayableRound("shiyue: a flight pose without its registration");
    return *r;
}

// Scales the sprite-space vertical gap between anchor and centre by stage size and display scale.
// Example: size 2, scale 0.5, anchor y 100 and centre y 60 give 2 * 0.5 * 40 = 40.
double ShiyueChoreography::bodyCentreLift(const RoundStage& stage, const std::string& clip, int frame) const
{
    const SpriteRegistration& r = registration(clip, frame);
    return stage.size * r.displayScale * (r.anchor[1] - (*r.centre)[1]);
}

// Exact frame counts that every scene's walk, hop and float clips must have; supports() compares
// each against these.
const std::map<std::string, int>& ShiyueChoreography::poseClipFrames()
{
    static const std::map<std::string, int> frames {{"walk", 8}, {"hop", 8}, {"float", 8}};
    return frames;
}

// The exact frame count of each scene's act clip, keyed by scene id. Only 702 needs 8 frames; the
// others need 6.
const std::map<std::int64_t, int>& ShiyueChoreography::actClipFrames()
{
    static const std::map<std::int64_t, int> frames {
        {701, 6}, {702, 8}, {703, 6}, {704, 6}, {705, 6}, {706, 6}, {707, 6}, {708, 6}, {709, 6}};
    return frames;
}

// Full clip names of the two movies with their exact frame counts. act() plays every frame once
// per tick, so "708_climb" lasts 73 ticks.
const std::map<std::string, int>& ShiyueChoreography::movieClipFrames()
{
    static const std::map<std::string, int> frames {{"707_grasp", 29}, {"708_climb", 73}};
    return frames;
}

// Poses whose registrations must exist in every scene, each row with a centre of exactly two
// numbers.
const std::vector<std::string>& ShiyueChoreography::registeredPoses()
{
    static const std::vector<std::string> poses {"walk", "hop", "float", "act"};
    return poses;
}

// Both lists are function statics, so the returned reference stays valid after the call.
const std::vector<double>& ShiyueChoreography::leafStops(bool right)
{
    static const std::vector<double> rightwards {0.34, 0.5, 0.56};
    static const std::vector<double> leftwards {0.34, 0.2};
    return right ? rightwards : leftwards;
}

// Each entry holds the act's title, its floor fraction and its steps. Walk, hop, gesture and
// lantern fractions are of the slot's width and height, as act() reads them. The table is built
// once, on first use, and every lantern frame in it is checked for a contact by supports().
const std::map<std::int64_t, ShiyueChoreography::Act>& ShiyueChoreography::acts()
{
    static const std::map<std::int64_t, Act> table {
        {701,
            {"够不着的月亮", 0.735,
                {look(12), hold(1, 12), hold(2, 15), gesture("act", {2, 3, 3, 2}, 0.42, 0.735, 16, 0.025),
                    hold(2, 14), hold(4, 16), face(1), hold(5, 14), look(10)}}},
        {702,
            {"用灯笼画一个圆", 0.765,
                {walk(0.5), face(1), look(10), hold(1, 10), hold(2, 7), hold(3, 7), hold(4, 7), hold(5, 7),
                    hold(6, 18), hold(7, 10), hold(0, 6), look(12)}}},
        {703,
            {"镜子里的月亮", 0.755,
                {walk(0.32), face(1), look(10), hold(1, 8), hold(2, 12), hold(3, 20), hold(4, 12), hold(2, 8),
                    hold(3, 12)}}},
        {704,
            {"水洼里的月亮", 0.8,
                {face(-1), look(10), face(1), walk(0.35), hold(1, 10), hold(2, 18), hold(3, 18), hold(0, 5),
                    hold(4, 8), hop(0.5, 0.8, false), hold(5, 8)}}},
        {705,
            {"捧起茶里的月影", 0.69,
                {face(1), hold(1, 12), hold(0, 6), hold(1, 10), hold(2, 12), hold(3, 22), hold(4, 20), hold(3, 8),
                    hold(4, 10), hold(5, 8), face(-1), hop(0.34, 0.69, true), hop(0.2, 0.69, true)}}},
        {706,
            {"与墨鲤对视", 0.68,
                {walk(0.52), face(1), hold(1, 8), gesture("act", {1, 1, 2}, 0.43, 0.68, 12, 0.04), hold(2, 14),
                    walk(0.47), face(1), hold(3, 20), hold(0, 7), lantern(4, 24, 0.696668, 0.375944), hold(5, 16),
                    look(12)}}},
        {707,
            {"灯笼把她提起来", 0.85,
                {walk(0.5), face(-1), look(12), hold(1, 10), kneel(24), movie("grasp"), hold(5, 9)}}},
        {708,
            {"甩掉一身墨", 0.64,
                {face(1), movie("climb"), hold(0, 6), hold(1, 6), hold(2, 6), hold(1, 4), hold(2, 4), hold(3, 16),
                    hold(4, 14), hold(5, 20), look(10)}}},
        {709,
            {"正好填满", 0.78,
                {walk(0.24), face(1), look(14), hold(1, 14), lantern(2, 10, 0.395, 0.447),
                    lantern(4, 12, 0.395, 0.447), lantern(3, 24, 0.395, 0.447), lantern(4, 10, 0.395, 0.447),
                    lantern(3, 22, 0.395, 0.447), hold(5, 20), hold(0, 6)}}},
    };
    return table;
}

// Returns false at the first missing clip, wrong frame count or incomplete registration. The scene
// loops cover 701 to 709, which are exactly the ids in the act table.
bool ShiyueChoreography::supports(const SpriteHero& hero)
{
    // For each scene, the code checks the walk, hop and float clips with their counts, then the
    // act clip, then the registrations of every registered pose.
    for (std::int64_t c = 701; c <= 709; ++c) {
        const std::string prefix = std::to_string(c) + "_";
        for (const auto& [pose, frames] : poseClipFrames())
            if (frameCountOf(hero, prefix + pose) != frames)
                return false;
        if (frameCountOf(hero, prefix + "act") != actClipFrames().at(c))
            return false;
        for (const std::string& pose : registeredPoses()) {
            const auto rows = hero.registrations.find(prefix + pose);
            if (rows == hero.registrations.end())
                return false;
            for (const SpriteRegistration& r : rows->second)
                if (!hasNumbers(r.centre, 2))
                    return false;
        }
    }
    // Movies must also carry four-number body bounds in every registration row.
    for (const auto& [name, frames] : movieClipFrames()) {
        if (frameCountOf(hero, name) != frames)
            return false;
        const auto rows = hero.registrations.find(name);
        if (rows == hero.registrations.end())
            return false;
        for (const SpriteRegistration& r : rows->second)
            if (!hasNumbers(r.centre, 2) || !hasNumbers(r.bodyBounds, 4))
                return false;
    }
    // Every lantern step needs its act frame to carry a two-number contact and an anchor, which
    // act() uses to place the hero.
    for (const auto& [scene, act] : acts()) {
        for (const Step& step : act.steps) {
            const auto* lantern = std::get_if<Step::Lantern>(&step.value);
            if (!lantern)
                continue;
            const SpriteRegistration* r
                = hero.registration(std::to_string(scene) + "_act", static_cast<std::size_t>(lantern->frame));
            // The lantern step also reads the anchor's x to place the contact.
            if (!r || !hasNumbers(r->contact, 2) || r->anchor.empty())
                return false;
        }
    }
    // Downloaded sprites may lack registrations that the moves read: the
    // flight poses of every hop and float clip, and the first and last frame
    // of the ink-pond climb, which place the float into scene 708.
    for (std::int64_t c = 701; c <= 709; ++c) {
        const std::string prefix = std::to_string(c) + "_";
        if (!flightPosesMeasurable(hero, prefix + "hop") || !flightPosesMeasurable(hero, prefix + "float"))
            return false;
    }
    // at() cannot throw here, because the movie loop above has already returned false if
    // "708_climb" had no registrations. Its first and last rows still need two-number anchors.
    const auto& climb = hero.registrations.at("708_climb");
    if (climb.empty() || climb.front().anchor.size() < 2 || climb.back().anchor.size() < 2)
        return false;
    return true;
}

// The fixed route indexes slots 0 to 8, so only a whole 3 x 3 grid is accepted.
bool ShiyueChoreography::fits(const StageGeometry& geometry)
{
    return geometry.isWholeGrid({3, 3});
}

// Example: 12 ticks give round(9.12) = 9. 4 ticks give round(3.04) = 3, which is raised to the
// minimum of 4.
int ShiyueChoreography::scaledTicks(int ticks)
{
    return std::max(4, static_cast<int>(std::round(ticks * 0.76)));
}

// Moving frames 1 to 3 use pose 3. After that the pose switches every six frames by j / 6: j 4 and
// 5 give 4, j 6 to 11 give 5, and j 12 to 17 give 4 again.
int ShiyueChoreography::floatPose(int j)
{
    if (j <= 3)
        return 3;
    return (j / 6) % 2 == 0 ? 4 : 5;
}

// Throws through rectOf or floorLineOf for a slot outside the stage.
Point ShiyueChoreography::floorCentre(const RoundStage& stage, int slot)
{
    const Rect& r = rectOf(stage, slot);
    return {r.minX() + 0.5 * r.width(), floorLineOf(stage, slot)};
}

// The geometry is not read. Read as row-major cells, the order runs along the first row, down the
// last column, back along the last row, up to the first column's middle cell, and ends at the
// centre.
std::vector<int> ShiyueChoreography::route(const StageGeometry&) const { return {0, 1, 2, 5, 8, 7, 6, 3, 4}; }

void ShiyueChoreography::entrance(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    // Frame counts are distances over the slot side; a stage without a proper
    // side has none.
    if (!(stage.slotSide() > 0) || !std::isfinite(stage.slotSide()))
        throw UnplayableRound("shiyue: a stage without a slot side");
    // at() throws std::out_of_range on an empty route rather than UnplayableRound.
    const int s = stage.route.at(0);
    const Rect& r = rectOf(stage, s);
    // The hero appears 0.42 of the way across the first slot, on its floor line. builder.facing is
    // set to -1 so that later moves start out facing left.
    const Point p {r.minX() + 0.42 * r.width(), floorLineOf(stage, s)};
    builder.facing = -1;
    // Eleven one-tick stills raise the opacity from 0 through k / 9 to 1, each with an explicit
    // leftward facing.
    for (int k = 0; k <= 9; ++k)
        appendStill(builder, 1, s, Kind::brake,
            {clipOf(stage, s, "walk"), 0, p, "入场", {}, static_cast<float>(k / 9.0), -1.0});
}

void ShiyueChoreography::act(int i, const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    // The index is checked against the route the stage carries, not against route().
    if (i < 0 || static_cast<std::size_t>(i) >= stage.route.size())
        throw UnplayableRound("shiyue: act outside the route");
    const int s = stage.route[static_cast<std::size_t>(i)];
    const std::int64_t c = sceneOf(stage, s);
    const Act& act = actOf(c);
    const Rect& r = rectOf(stage, s);
    const double side = stage.slotSide();
    const std::string walkClip = clipOf(stage, s, "walk");
    const std::string actClip = clipOf(stage, s, "act");
    const std::string hopClip = clipOf(stage, s, "hop");

    // here is the current position. It is refreshed from the last frame after every step, so each
    // step starts where the previous one ended.
    Point here = lastFrame(builder).position;
    // Act 708 begins straight from the float that brought the hero into its
    // picture.
    if (c != 708)
        appendStill(builder, 2, s, Kind::perform, {walkClip, 0, here, act.name});

    for (const Step& step : act.steps) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Walks level at the current height to the written fraction of the slot width.
                if constexpr (std::is_same_v<T, Step::Walk>) {
                    appendWalk(stage, builder, here, {r.minX() + value.to * r.width(), here.y}, s, Kind::perform,
                        act.name);
                } else if constexpr (std::is_same_v<T, Step::Face>) {
                    // A turn is appended only when the facing actually changes.
                    if (value.facing != builder.facing)
                        appendTurn(stage, builder, value.facing, s, act.name, Kind::perform);
                } else if constexpr (std::is_same_v<T, Step::Hold>) {
                    // When the previous frame came from a walk clip, two ticks of act frame 0
                    // bridge into the held act frame.
                    if (lastFrame(builder).clip.ends_with("_walk"))
                        appendStill(builder, 2, s, Kind::perform, {actClip, 0, here, act.name});
                    appendStill(builder, scaledTicks(value.ticks), s, Kind::perform,
                        {actClip, value.frame, here, act.name});
                } else if constexpr (std::is_same_v<T, Step::Look>) {
                    // A look holds walk frame 7 in place.
                    appendStill(builder, scaledTicks(value.ticks), s, Kind::perform, {walkClip, 7, here, act.name});
                } else if constexpr (std::is_same_v<T, Step::Kneel>) {
                    // Kneeling crouches through hop frames 6 and 7 for two ticks each, then holds
                    // act frame 2.
                    appendStill(builder, 2, s, Kind::perform, {hopClip, 6, here, act.name});
                    appendStill(builder, 2, s, Kind::perform, {hopClip, 7, here, act.name});
                    appendStill(builder, scaledTicks(value.ticks), s, Kind::perform, {actClip, 2, here, act.name});
                } else if constexpr (std::is_same_v<T, Step::Hop>) {
                    // Hop targets are fractions of the width from the left and of the height down
                    // from the top edge. The hop stays within slot s.
                    appendHop(stage, builder, here,
                        {r.minX() + value.to.x * r.width(), r.maxY() - value.to.y * r.height()}, s, s, act.name,
                        value.settle);
                } else if constexpr (std::is_same_v<T, Step::Lantern>) {
                    // The facing is captured before any walk, so a walk that turned the hero is
                    // followed by a turn back. The contact point lands on the written fraction by
                    // shifting the anchor by the contact's offset, mirrored by facing. Example:
                    // fraction point 200, facing 1, size 2, scale 0.5, contact x 30 and anchor x
                    // 20 give 200 - 10 = 190.
                    const double facing = builder.facing;
                    const SpriteHero& sprites = hero();
                    const SpriteRegistration* g = sprites.registration(actClip, static_cast<std::size_t>(value.frame));
                    if (!g || !g->contact || g->contact->empty() || g->anchor.empty())
                        throw UnplayableRound("shiyue: a lantern pose without its contact");
                    const double x = r.minX() + value.on.x * r.width()
                        - facing * stage.size * g->displayScale * ((*g->contact)[0] - g->anchor[0]);
                    const Point target {x, floorLineOf(stage, s)};
                    // The hero walks only if the target is more than 0.02 of a side away.
                    // Otherwise the still is placed at the target directly, which sits on the
                    // floor line even if here.y differs.
                    if (std::abs(x - here.x) > 0.02 * side) {
                        appendWalk(stage, builder, here, target, s, Kind::perform, act.name);
                        if (builder.facing != facing)
                            appendTurn(stage, builder, facing, s, act.name, Kind::perform);
                    }
                    appendStill(builder, scaledTicks(value.ticks), s, Kind::perform,
                        {actClip, value.frame, target, act.name, {}, 1, facing});
                } else if constexpr (std::is_same_v<T, Step::Gesture>) {
                    // A gesture becomes one beat that eases from here to the written point along
                    // an arc. Its unscaled ticks set the single phase's length.
                    Beat beat;
                    beat.duration = value.ticks * tick;
                    beat.clip = std::to_string(c) + "_" + value.pose;
                    beat.frames = Beat::Sequence {value.frames};
                    beat.from = here;
                    const Point end {r.minX() + value.to.x * r.width(), r.maxY() - value.to.y * r.height()};
                    beat.to = end;
                    beat.ease = Beat::Ease::easeInOut;
                    beat.arc = value.arc;
                    beat.facing = builder.facing;
                    appendBeat(stage, builder, beat, s, act.name, here, end);
                } else if constexpr (std::is_same_v<T, Step::Movie>) {
                    // A movie plays frames 0 to n - 1 of the named clip, one per tick. In 708 it
                    // starts at the floor centre instead of the current position and carries the
                    // "ink-rim" occlusion.
                    const std::string name = std::to_string(c) + "_" + value.pose;
                    const int n = movieClipFrames().at(name);
                    const Point start = c == 708 ? floorCentre(stage, s) : here;
                    Beat beat;
                    beat.duration = n * tick;
                    beat.clip = name;
                    std::vector<int> indices(static_cast<std::size_t>(n));
                    for (int k = 0; k < n; ++k)
                        indices[static_cast<std::size_t>(k)] = k;
                    beat.frames = Beat::Sequence {std::move(indices)};
                    beat.from = start;
                    beat.facing = builder.facing;
                    if (c == 708)
                        beat.occlusion = {{708, "ink-rim"}};
                    // start is passed as both ends, so the movie stays in place.
                    appendBeat(stage, builder, beat, s, act.name, start, start);
                }
            },
            step.value);
        here = lastFrame(builder).position;
    }
}

// A missing clip counts as one frame. The lambda captures the beat, the shared hero pointer and
// the stage numbers it needs by value, so the phase does not depend on this call or on the stage
// object. The title is captured as a SharedText.
void ShiyueChoreography::appendBeat(const RoundStage& stage, RoundPlanBuilder& builder, const Beat& beat, int slot,
    const std::string& title, Point start, Point end) const
{
    const SpriteClip* clip = hero().clip(beat.clip);
    const int frames = clip ? static_cast<int>(clip->frameCount()) : 1;
    MotionPhase phase;
    phase.duration = beat.duration;
    phase.slot = slot;
    phase.kind = MotionPhase::Kind::perform;
    phase.evaluate = [beat, frames, hero = hero_, title = SharedText(title), start, end, side = stage.slotSide(),
                         size = stage.size](
                         double t) { return beat.evaluate(t, frames, hero.get(), title, start, end, side, size); };
    builder.append(std::move(phase));
}

// Holds the last position with walk frame 0 for 18 ticks, then fades out over ten one-tick stills
// with opacity 1 - k / 9. Every phase is assigned to the first route slot, wherever the hero
// stands.
void ShiyueChoreography::exit(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    const int s = stage.route.at(0);
    const Point p = lastFrame(builder).position;
    const std::string walkClip = clipOf(stage, s, "walk");
    appendStill(builder, 18, s, Kind::perform, {walkClip, 0, p, "本轮完成"});
    for (int k = 0; k <= 9; ++k)
        appendStill(builder, 1, s, Kind::perform, {walkClip, 0, p, "收场", {}, static_cast<float>(1 - k / 9.0)});
}

} // namespace pellowmar
