/*
 * Checks the skate-runup choreography at three levels: the motion primitives it builds on (paced,
 * eased, drift and chained trajectories and pose tracks), its static checks (solved order, route,
 * stage geometry, sprite support, ink box), and whole rounds made by buildRoundPlan for the story
 * and solved orders. Round checks read each plan entry through the hero frame at its end, which
 * carries the phase title, clip and position. playEveryTick then samples the whole plan at 24
 * ticks per second. The fixture builds the synthetic hero once per test and lays out a 2 by 3 grid
 * of side 100.
 */
#include "performance/skate-runup-choreography.h"

#include "performance/document-performer.h"
#include "performance/unplayable-round.h"
#include "tests/performance/skate-runup-hero.h"
#include "tests/performance/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pellowmar {
namespace {

using test::FakeHeroBuilder;
using test::gridGeometry;

using test::skateCast;
using test::skateHero;
// Short names for the six scene ids of the synthetic hero; the story order has gap before bowl and
// the solved order exchanges the two.
constexpr std::int64_t start = test::skateStart;
constexpr std::int64_t gap = test::skateGap;
constexpr std::int64_t bowl = test::skateBowl;
constexpr std::int64_t cat = test::skateCat;
constexpr std::int64_t rail = test::skateRail;
constexpr std::int64_t landing = test::skateLanding;
const std::vector<std::int64_t>& storyOrder = test::skateStoryOrder;
const std::vector<std::int64_t>& solvedOrder = test::skateSolvedOrder;
// The registration function of the synthetic hero, passed again to clip() when a case rebuilds a
// clip at another length.
const auto skater = test::skateRegistration;
const auto states = test::numberedStates;

constexpr double side = 100; // slot side A of the test stages
// One sample at 24 per second; every hand-over phase titled 格外接镜 is expected to last exactly this
// long.
constexpr double tick = 1.0 / 24;

// A phase's title and clip are read from its last frame, so the helpers below see what the entry
// ends on.
HeroFrame frameOf(const RoundPlan::Entry& entry) { return entry.phase.evaluate(entry.phase.duration); }

// The speed is the length of the phase's velocity vector at time t, in points per second.
double speedOf(const RoundPlan::Entry& entry, double t)
{
    const Point v = entry.phase.velocity(t);
    return std::hypot(v.x, v.y);
}

// Titles come in entry order, one per entry, so the expected lists below also fix the number of
// entries.
std::vector<std::string> titlesOf(const RoundPlan& plan)
{
    std::vector<std::string> titles;
    for (const auto& entry : plan.entries)
        titles.push_back(frameOf(entry).phase.str());
    return titles;
}

// occurrence is decremented only when the title matches, so occurrence 1 skips the first match and
// returns the second; when nothing matches the exception ends the test as a failure.
const RoundPlan::Entry& entryTitled(const RoundPlan& plan, const std::string& title, int occurrence = 0)
{
    for (const auto& entry : plan.entries)
        if (frameOf(entry).phase == title && occurrence-- == 0)
            return entry;
    throw std::runtime_error("no phase " + title);
}

// k runs to floor(duration × 24) + 1, so at least one sample past the end is also checked; for a
// 2.5 s plan that is k up to 61, t up to about 2.54 s. ASSERT failures return from this helper
// only, and the calling test is then marked failed.
void playEveryTick(const RoundPlan& plan, const SpriteHero& hero)
{
    for (int k = 0; k <= static_cast<int>(plan.duration * 24) + 1; ++k) {
        const HeroFrame frame = plan.frame(k / 24.0).frame;
        const SpriteClip* clip = hero.clip(frame.clip);
        ASSERT_NE(clip, nullptr) << frame.clip;
        ASSERT_TRUE(frame.frame.has_value());
        ASSERT_GE(*frame.frame, 0);
        ASSERT_LT(static_cast<std::size_t>(*frame.frame), clip->frameCount()) << frame.clip << " at " << k;
        ASSERT_TRUE(frame.clipToSlot);
        ASSERT_TRUE(std::isfinite(frame.position.x) && std::isfinite(frame.position.y));
    }
}

// --- motion primitives -----------------------------------------------------------

TEST(SkateMotion, pacedRides)
{
    // Accelerating from rest along 10 points to 5 points/s: 4 s.
    const ChoreoTrajectory up = pacedTrajectory(linePath({0, 0}, {10, 0}), 0, 5);
    // The expected values fit a duration of 2L / (v0 + v1), here 20 / 5 = 4 s, with the speed
    // easing by smoothstep: 2.5 at half time, 20 × (1/8 − 1/32) = 1.875 points covered, and no
    // acceleration at rest.
    EXPECT_NEAR(up.duration, 4, 1e-12);
    EXPECT_NEAR(up.evaluator(2).velocity.x, 2.5, 1e-9);
    EXPECT_NEAR(up.evaluator(2).position.x, 1.875, 1e-9);
    EXPECT_NEAR(up.evaluator(4).position.x, 10, 1e-9);
    EXPECT_NEAR(up.evaluator(4).velocity.x, 5, 1e-9);
    EXPECT_NEAR(up.evaluator(0).acceleration.x, 0, 1e-12);

    // An even pace: L / v, and no acceleration on a straight line.
    const ChoreoTrajectory even = pacedTrajectory(linePath({1, 2}, {0, -12}), 3, 3);
    // The second point is an offset: the path is 12 long, so 12 / 3 = 4 s, and after 1 s y is 2 −
    // 3 = −1.
    EXPECT_NEAR(even.duration, 4, 1e-12);
    EXPECT_NEAR(even.evaluator(1).position.y, -1, 1e-9);
    EXPECT_NEAR(even.evaluator(1).acceleration.y, 0, 1e-12);

    // A level eased rise is a straight line of length |dx|.
    const ChoreoPath level = easedRisePath({5, 5}, {-7, 0});
    ASSERT_EQ(level.arcLengths.size(), 257u);
    EXPECT_NEAR(level.length(), 7, 1e-12);
    const ChoreoPath rise = easedRisePath({0, 0}, {10, 4});
    // A rise that is not level bends, so its length exceeds the straight distance, yet a paced
    // ride along it still ends on the offset point.
    EXPECT_GT(rise.length(), std::hypot(10, 4));
    const ChoreoTrajectory ridden = pacedTrajectory(rise, 2, 2);
    EXPECT_NEAR(ridden.evaluator(ridden.duration).position.x, 10, 1e-6);
    EXPECT_NEAR(ridden.evaluator(ridden.duration).position.y, 4, 1e-6);

    // A zero-length path and a ride whose two speeds are both zero are refused rather than given
    // an infinite or empty duration.
    EXPECT_THROW(linePath({0, 0}, {0, 0}), UnplayableRound);
    EXPECT_THROW(pacedTrajectory(linePath({0, 0}, {1, 0}), 0, 0), UnplayableRound);
}

TEST(SkateMotion, easedDriftAndChain)
{
    // The eased move rests at both ends and is exactly halfway at half time.
    const ChoreoTrajectory eased = easedTrajectory({0, 0}, {10, 20}, 2);
    EXPECT_EQ(eased.evaluator(0).position, (Point {0, 0}));
    EXPECT_EQ(eased.evaluator(2).position, (Point {10, 20}));
    EXPECT_EQ(eased.evaluator(0).velocity, (Point {0, 0}));
    EXPECT_EQ(eased.evaluator(2).velocity, (Point {0, 0}));
    EXPECT_NEAR(eased.evaluator(1).position.x, 5, 1e-12);
    EXPECT_NEAR(eased.evaluator(1).position.y, 10, 1e-12);

    // Each drift starts at its own origin, so the chain jumps between them. Durations add to 0.82;
    // at 0.18 s the second drift begins at (100, 0), at 0.5 s it is 0.32 in, and from 0.82 s on
    // the last drift holds its end at 200.2.
    const ChoreoTrajectory chain = chainTrajectory({driftTrajectory({0, 0}, {1, 0}, 0.18),
        driftTrajectory({100, 0}, {0, 1}, 0.44), driftTrajectory({200, 0}, {1, 0}, 0.2)});
    EXPECT_NEAR(chain.duration, 0.82, 1e-12);
    const std::vector<std::pair<double, Point>> cases {
        {0.1, {0.1, 0}}, {0.18, {100, 0}}, {0.5, {100, 0.32}}, {0.82, {200.2, 0}}, {1.0, {200.2, 0}}};
    for (const auto& [t, at] : cases) {
        EXPECT_NEAR(chain.evaluator(t).position.x, at.x, 1e-9) << t;
        EXPECT_NEAR(chain.evaluator(t).position.y, at.y, 1e-9) << t;
    }
    EXPECT_THROW(chainTrajectory({}), UnplayableRound);
}

TEST(SkateMotion, poseTracks)
{
    // Frames interpolate linearly between keys and are truncated: 0.99 gives 9.9, hence 9, and 0.4
    // of 0.8 toward 55 gives 27.5, hence 27. Times before the first key or after the last clamp to
    // the end frames.
    const ChoreoPoseTrack ten = ChoreoPoseTrack::keys({{0, 0}, {1, 10}});
    const std::vector<std::pair<double, int>> cases {{-1, 0}, {0, 0}, {0.5, 5}, {0.99, 9}, {1, 10}, {3, 10}};
    for (const auto& [t, frame] : cases)
        EXPECT_EQ(ten.frame(t), frame) << t;
    EXPECT_EQ(ChoreoPoseTrack::keys({{0, 0}, {0.8, 55}}).frame(0.4), 27);
    EXPECT_EQ(ChoreoPoseTrack::keys({{0, 7}}).frame(100), 7);
    EXPECT_THROW(ChoreoPoseTrack::keys({}), UnplayableRound);
    // Keys at the same time, and frames that fall as time rises, are refused.
    EXPECT_THROW(ChoreoPoseTrack::keys({{1, 0}, {1, 3}}), UnplayableRound);
    EXPECT_THROW(ChoreoPoseTrack::keys({{0, 5}, {1, 3}}), UnplayableRound);

    // Walking left 1 point per second with a stride cycle of 10 points.
    std::vector<int> frames(39);
    for (int i = 0; i < 39; ++i)
        frames[static_cast<std::size_t>(i)] = i;
    // With 39 frames and a cycle of 10 points at 1 point per second, 5 s is half a cycle, 39 × 0.5
    // = 19.5, hence frame 19, and 10 s starts frame 0 again. Moving the other way, 20 s is two
    // whole cycles and also gives frame 0.
    const ChoreoPoseTrack stride = ChoreoPoseTrack::stride(frames, driftTrajectory({100, 0}, {-1, 0}, 30), 100, 10);
    const std::vector<std::pair<double, int>> strides {{0, 0}, {5, 19}, {10, 0}, {15, 19}};
    for (const auto& [t, frame] : strides)
        EXPECT_EQ(stride.frame(t), frame) << t;
    const ChoreoPoseTrack backwards = ChoreoPoseTrack::stride(frames, driftTrajectory({100, 0}, {1, 0}, 30), 100, 10);
    EXPECT_EQ(backwards.frame(20), 0);
}

// --- variant, stage and sprite checks -----------------------------------------------

TEST(SkateRunupChecks, solvedOnlyWithThePairExchanged)
{
    // The third case shows that exchanging cat and rail keeps the order solved; the fifth has only
    // five scenes and is not.
    EXPECT_FALSE(SkateRunupChoreography::isSolved(storyOrder));
    EXPECT_TRUE(SkateRunupChoreography::isSolved(solvedOrder));
    EXPECT_TRUE(SkateRunupChoreography::isSolved({start, bowl, gap, rail, cat, landing}));
    EXPECT_FALSE(SkateRunupChoreography::isSolved({start, bowl, gap, cat, rail}));

    const auto hero = skateHero().build();
    // Solved, the route snakes along the top row and back along the bottom (0, 1, 2, 5, 4, 3);
    // unsolved, it ends after slot 1.
    EXPECT_EQ(SkateRunupChoreography(hero, true).route(gridGeometry(2, 3)), (std::vector<int> {0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(SkateRunupChoreography(hero, false).route(gridGeometry(2, 3)), (std::vector<int> {0, 1}));
}

// Only a 2 by 3 grid of equal squares fits: a slot 3% wider is refused while 1% is accepted, and a
// missing rect or a 3 by 3 grid is refused with the same refusal text.
TEST(SkateRunupChecks, geometry)
{
    struct Case {
        std::string name;
        StageGeometry geometry;
        bool fits;
    };
    StageGeometry wider = gridGeometry(2, 3, side, 10);
    wider.rects[4].size.width = side * 1.03;
    StageGeometry slightly = gridGeometry(2, 3, side, 10);
    slightly.rects[4].size.width = side * 1.01;
    StageGeometry fewer = gridGeometry(2, 3, side, 10);
    fewer.rects.pop_back();
    const std::vector<Case> cases {{"squares", gridGeometry(2, 3, side, 10), true}, {"nine", gridGeometry(3, 3), false},
        {"threePercentWider", wider, false}, {"onePercentWider", slightly, true}, {"fiveRects", fewer, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SkateRunupChoreography::fits(c.geometry), c.fits) << c.name;
        if (c.fits) {
            EXPECT_NO_THROW(SkateRunupChoreography::validateGeometry(c.geometry));
            continue;
        }
        try {
            SkateRunupChoreography::validateGeometry(c.geometry);
            ADD_FAILURE() << c.name;
        } catch (const PerformerGeometryError& error) {
            EXPECT_EQ(error.refusal(), "请统一使用小号或大号正方形小组件，不支持中号及混合尺寸。");
        }
    }
}

// A named edit applied to a fresh, complete synthetic hero, and whether supports() should still
// accept the result.
struct SupportCase {
    std::string name;
    std::function<void(FakeHeroBuilder&)> change;
    bool supported;
};

class SkateRunupSupports : public testing::TestWithParam<SupportCase> {};

TEST_P(SkateRunupSupports, judgesTheSprites)
{
    FakeHeroBuilder builder = skateHero();
    GetParam().change(builder);
    EXPECT_EQ(SkateRunupChoreography::supports(builder.hero()), GetParam().supported);
}

// Builds an edit that changes every registration of one clip; the clip name and the change are
// captured by value, so the edit outlives this call.
const auto everyRegistration = [](const std::string& clip, std::function<void(SpriteRegistration&)> change) {
    return [=](FakeHeroBuilder& b) {
        for (auto& r : b.hero().registrations[clip])
            change(r);
    };
};

// Each case but the first and longerClip breaks one requirement. A cat idle of 55 states is
// refused where the hero has 56, and a push_off_right of 60 frames is too short for key frames
// that reach 72, while 90 frames are accepted.
INSTANTIATE_TEST_SUITE_P(Cases, SkateRunupSupports,
    testing::Values(SupportCase {"complete", [](FakeHeroBuilder&) {}, true},
        SupportCase {"noRegistrations", [](FakeHeroBuilder& b) { b.hero().registrations.clear(); }, false},
        SupportCase {"missingClip", [](FakeHeroBuilder& b) { b.hero().clips.erase("carve_left"); }, false},
        SupportCase {"fewerRegistrations",
            [](FakeHeroBuilder& b) { b.hero().registrations["rail_mount_left"].pop_back(); }, false},
        SupportCase {"displayScale", everyRegistration("push_off_right", [](auto& r) { r.displayScale = 0.73; }),
            false},
        SupportCase {"standingHeight",
            everyRegistration("carve_left", [](auto& r) { r.calibratedStandingHeight.reset(); }), false},
        SupportCase {"inkLeftOfRight",
            everyRegistration("carve_left", [](auto& r) { r.inkBounds = std::vector<double> {0.7, 0.2, 0.3, 0.9}; }),
            false},
        SupportCase {"inkOutsideImage",
            everyRegistration("carve_left", [](auto& r) { r.inkBounds = std::vector<double> {0.1, 0.2, 1.2, 0.9}; }),
            false},
        SupportCase {"shiftMissing", everyRegistration("gap_ollie_right", [](auto& r) { r.shift.reset(); }), false},
        SupportCase {"idleOf55", [](FakeHeroBuilder& b) { b.patch("cat_idle", cat, states(55)); }, false},
        SupportCase {"noHop", [](FakeHeroBuilder& b) { b.hero().patches.erase("cat_hop_reset"); }, false},
        // Key frames and the cell edges read frames and anchors the sprites
        // must have.
        SupportCase {"shorterThanKeys", [](FakeHeroBuilder& b) { b.clip("push_off_right", 60, skater); }, false},
        SupportCase {"longerClip", [](FakeHeroBuilder& b) { b.clip("push_off_right", 90, skater); }, true},
        SupportCase {"anchorOfOne", everyRegistration("carry_walk_left", [](auto& r) { r.anchor = {0.5}; }),
            false}),
    [](const auto& info) { return info.param.name; });

TEST(SkateRunupChecks, inkBox)
{
    SpriteRegistration r = skater(0);
    r.displayScale = 1;
    HeroFrame frame;
    frame.position = {100, 50};
    // d = 10: x from 100 - 2 to 100 + 2, y from 50 - 0.5 to 50 + 7, also
    // mirrored.
    for (double facing : {1.0, -1.0}) {
        // The ink is symmetric about anchor x 0.5, so mirroring gives the same box.
        frame.scale = {facing, 1};
        const auto box = SkateRunupChoreography::inkRect(frame, r, 10);
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->minX(), 98, 1e-9);
        EXPECT_NEAR(box->minY(), 49.5, 1e-9);
        EXPECT_NEAR(box->width(), 4, 1e-9);
        EXPECT_NEAR(box->height(), 7.5, 1e-9);
    }
    // A nearly transparent frame, or ink bounds with three values, gives no box at all.
    frame.opacity = 0.0005f;
    EXPECT_FALSE(SkateRunupChoreography::inkRect(frame, r, 10));
    frame.opacity = 1;
    r.inkBounds = std::vector<double> {0.3, 0.2, 0.7};
    EXPECT_FALSE(SkateRunupChoreography::inkRect(frame, r, 10));
}

// --- rounds ------------------------------------------------------------------------------

class SkateRunupRound : public testing::Test {
protected:
    std::shared_ptr<const SpriteHero> hero = skateHero().build();
    StageGeometry geometry = gridGeometry(2, 3, side, 0);

    // The choreography is told whether the scenes are solved, and the plan is built from it with
    // the matching cast.
    RoundPlan plan(const std::vector<std::int64_t>& scenes) const
    {
        const SkateRunupChoreography choreography(hero, SkateRunupChoreography::isSolved(scenes));
        return buildRoundPlan(choreography, skateCast(scenes), geometry, hero);
    }
    // The point lies at fraction f across the slot and 0.675 of the slot height from its maxY
    // edge.
    Point pointOf(int slot, double f) const
    {
        const Rect& r = geometry.rects[static_cast<std::size_t>(slot)];
        return {r.minX() + f * r.width(), r.maxY() - 0.675 * r.height()};
    }
};

// Unsolved, only slots 0 and 1 are performed. The entries are: entrance, push, ride out, a
// hand-over, the brake in slot 1, the carry back, and placement (entry 13), followed by a second
// push and the exit.
TEST_F(SkateRunupRound, notSolvedPhases)
{
    const RoundPlan round = plan(storyOrder);
    EXPECT_EQ(round.performing, (std::vector<int> {0, 1}));
    EXPECT_EQ(titlesOf(round),
        (std::vector<std::string> {"格外接镜", "滑入下一格", "两次蹬地出发", "滑出当前格", "格外接镜", "格外接镜",
            "滑入下一格", "速度不够，安全刹停", "抱起滑板，回去找助跑", "抱板走出缺口格", "格外接镜", "格外接镜",
            "抱板返回起点", "放板准备下一轮", "两次蹬地出发", "滑出晨光", "格外接镜"}));
    // A hand-over entry ends on the next phase's clip and starts it at frame 0.
    EXPECT_EQ(frameOf(round.entries[5]).clip, "brake_shrug_right");
    EXPECT_EQ(round.entries[5].phase.evaluate(0).frame, 0);

    // The entrance leaves the hero at rest on the point (0.1); act 0 then
    // accelerates over half a side to 0.74 A.
    const HeroFrame entered = frameOf(round.entries[1]);
    EXPECT_NEAR(entered.position.x, pointOf(0, 0.1).x, 1e-9);
    EXPECT_NEAR(speedOf(round.entries[1], round.entries[1].phase.duration), 0, 1e-9);
    // From rest over 50 points to 74 points/s: 2 × 50 / 74 = 1/0.74 s.
    EXPECT_NEAR(round.entries[2].phase.duration, 1 / 0.74, 1e-9);

    // The brake reaches frame 35 when she stops and 72 after the hold.
    const auto& brake = entryTitled(round, "速度不够，安全刹停");
    // The last 0.6 s of the brake is a hold after she stops.
    const double stop = brake.phase.duration - 0.6;
    EXPECT_EQ(brake.phase.evaluate(stop).frame, 35);
    EXPECT_EQ(frameOf(brake).frame, 72);
    const auto& collect = entryTitled(round, "抱起滑板，回去找助跑");
    EXPECT_DOUBLE_EQ(collect.phase.duration, 0.8);
    EXPECT_EQ(frameOf(collect).frame, 55);

    // Walking out from rest starts with a ride that accelerates; the walk in
    // follows a hand-over already at walking speed.
    const auto& out = entryTitled(round, "抱板走出缺口格");
    EXPECT_NEAR(speedOf(out, 0), 0, 1e-9);
    // The walk out starts at rest exactly where the collect phase left her.
    EXPECT_NEAR(out.phase.evaluate(0.0).position.x, frameOf(collect).position.x, 1e-9);
    const auto& in = entryTitled(round, "抱板返回起点");
    EXPECT_NEAR(speedOf(in, 0), 0.65 * side, 1e-9);

    // The loop ends where the entrance left her, at rest.
    const auto& placed = entryTitled(round, "放板准备下一轮");
    EXPECT_NEAR(frameOf(placed).position.x, pointOf(0, 0.1).x, 1e-9);
    EXPECT_NEAR(frameOf(placed).position.y, pointOf(0, 0.1).y, 1e-9);
    // The loop's upper bound is the end of the placement entry, so the push and exit after it are
    // not looped.
    EXPECT_NEAR(round.entries[13].start + placed.phase.duration, round.loop.upperBound, 1e-9);
    playEveryTick(round, *hero);
}

TEST_F(SkateRunupRound, solvedRideNumbers)
{
    const RoundPlan round = plan(solvedOrder);
    EXPECT_EQ(round.performing, (std::vector<int> {0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(frameOf(round.entries[5]).clip, "bowl_drop_right");
    EXPECT_EQ(frameOf(round.entries[5]).phase, "格外接镜");

    // Act 0 from the point (0.1) at 0.62 A to the point (0.78) at 0.74 A: 1 s.
    const auto& push = entryTitled(round, "两次蹬地出发");
    // The entrance hands over at 62 points/s, and 68 points from 62 to 74 points/s take 2 × 68 /
    // 136 = 1 s.
    EXPECT_NEAR(speedOf(round.entries[1], round.entries[1].phase.duration), 0.62 * side, 1e-9);
    EXPECT_NEAR(push.phase.duration, 1, 1e-9);
    const std::vector<std::pair<double, int>> pushFrames {{0, 0}, {0.16, 12}, {0.5, 38}, {0.88, 63}, {1, 72}};
    for (const auto& [t, frame] : pushFrames)
        EXPECT_EQ(push.phase.evaluate(t * push.phase.duration).frame, frame) << t;

    // Act 2 at 0.84 A from the point (0.11): ride, a 0.5 s hop, ride.
    const auto& ollie = entryTitled(round, "借速度跃过缺口");
    // The ride before the hop covers 0.2 A at 0.84 A (about 0.238 s), then comes a 0.5 s hop, then
    // 0.14 A of riding; the hop runs from frame 19 to frame 48.
    const double ta = 0.2 / 0.84;
    EXPECT_NEAR(ollie.phase.duration, ta + 0.5 + 0.14 / 0.84, 1e-9);
    EXPECT_EQ(ollie.phase.evaluate(ta).frame, 19);
    EXPECT_EQ(ollie.phase.evaluate(ta + 0.5).frame, 48);
    const Point g1 = pointOf(1, 0.31);
    // Halfway through the hop, 0.31 A into slot 1 (0.11 + 0.2), y sits 0.16 A, 16 points, from the
    // ground point.
    EXPECT_NEAR(ollie.phase.evaluate(ta + 0.25).position.y, g1.y + 0.16 * side, 1e-6);

    EXPECT_NEAR(entryTitled(round, "滑行翻板").phase.duration, 0.82, 1e-12);
    // Every hand-over lasts one tick, and no entry is mirrored, even along the leftward bottom
    // row.
    for (const auto& entry : round.entries) {
        if (frameOf(entry).phase == "格外接镜") {
            EXPECT_DOUBLE_EQ(entry.phase.duration, tick);
        }
        EXPECT_EQ(frameOf(entry).scale, (Size {1, 1}));
    }

    // The loop ends moving right at 0.62 A on the point (0.1) of the start.
    const auto loopEnd = std::find_if(round.entries.begin(), round.entries.end(),
        [&](const auto& e) { return e.start + e.phase.duration >= round.loop.upperBound - 1e-9; });
    ASSERT_NE(loopEnd, round.entries.end());
    EXPECT_EQ(frameOf(*loopEnd).phase, "滑入下一格");
    EXPECT_NEAR(frameOf(*loopEnd).position.x, pointOf(0, 0.1).x, 1e-9);
    EXPECT_NEAR(loopEnd->phase.velocity(loopEnd->phase.duration).x, 0.62 * side, 1e-9);
    playEveryTick(round, *hero);
}

TEST_F(SkateRunupRound, catReactions)
{
    struct Case {
        std::string name;
        std::vector<std::int64_t> scenes;
        std::optional<std::size_t> reactions; // none: no environment track
    };
    // The cat is absent when 999 replaces it, never reached on the unsolved route 0, 1, the last
    // cell of the solved route in slot 3, and in slot 0 when it comes first.
    const std::vector<Case> cases {
        {"lastCellOfTheRide", solvedOrder, 1},
        {"notOnStage", {start, bowl, gap, 999, rail, landing}, std::nullopt},
        {"neverVisited", storyOrder, 0},
        {"firstCell", {cat, bowl, gap, start, rail, landing}, 2},
    };
    for (const Case& c : cases) {
        const SkateRunupChoreography choreography(hero, SkateRunupChoreography::isSolved(c.scenes));
        const RoundPlan round = buildRoundPlan(choreography, skateCast(c.scenes), geometry, hero);
        ASSERT_FALSE(round.entries.empty()) << c.name;
        // The stage is filled by hand with the fields environmentTracks reads: cast, geometry,
        // size, route, return path and hero.
        auto stage = std::make_shared<RoundStage>();
        stage->composition = skateCast(c.scenes);
        stage->geometry = geometry;
        stage->size = geometry.characterSize();
        stage->route = round.performing;
        stage->returnPath = round.returnPath;
        stage->hero = hero;
        const auto tracks = choreography.environmentTracks(stage, round);
        if (!c.reactions) {
            EXPECT_TRUE(tracks.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(tracks.size(), 1u) << c.name;
        EXPECT_EQ(tracks[0].idle.name, "cat_idle");
        // The idle keeps all 56 states of the patch, f000 to f055.
        EXPECT_EQ(tracks[0].idle.states.size(), 56u);
        EXPECT_EQ(tracks[0].idle.states.back(), "f055");
        ASSERT_EQ(tracks[0].reactions.size(), *c.reactions) << c.name;
        for (const ChoreoPatchTrack& hop : tracks[0].reactions) {
            EXPECT_EQ(hop.name, "cat_hop_reset");
            EXPECT_EQ(hop.states.size(), 39u);
            // The plan plays the hop from the arrival on.
            EXPECT_EQ(round.frame(hop.start + 0.01).frame.patches.at("cat_hop_reset"), "f000") << c.name;
        }
        if (c.name == "lastCellOfTheRide") {
            // Not during the hand-over tick, which is drawn outside the cell,
            // but during the glide into it.
            const double arrival = tracks[0].reactions[0].start;
            const auto glide = std::find_if(round.entries.begin(), round.entries.end(), [&](const auto& e) {
                return e.start <= arrival && arrival <= e.start + e.phase.duration;
            });
            ASSERT_NE(glide, round.entries.end());
            EXPECT_EQ(frameOf(*glide).phase, "滑入下一格");
            EXPECT_EQ(glide->phase.slot, 3);
            EXPECT_GT(arrival, glide->start);
        }
    }
}

TEST_F(SkateRunupRound, stagesThatDoNotFitNeverCrash)
{
    StageGeometry wide = gridGeometry(2, 3, side, 10);
    wide.rects[2].size.width = 2 * side;
    // For stages that do not fit, buildRoundPlan may return an empty plan; any plan it does return
    // must still play every tick.
    for (const StageGeometry& g : {gridGeometry(3, 3), gridGeometry(1, 1), gridGeometry(1, 2), wide}) {
        for (const auto& scenes : {storyOrder, solvedOrder}) {
            const SkateRunupChoreography choreography(hero, SkateRunupChoreography::isSolved(scenes));
            const RoundPlan round = buildRoundPlan(choreography, skateCast(scenes), g, hero);
            if (!round.entries.empty())
                playEveryTick(round, *hero);
        }
    }
    // A missing hero and a grid of side 0 both give an empty plan rather than an error.
    EXPECT_TRUE(buildRoundPlan(SkateRunupChoreography(nullptr, true), skateCast(solvedOrder), geometry, {}).entries.empty());
    EXPECT_TRUE(buildRoundPlan(SkateRunupChoreography(hero, true), skateCast(solvedOrder), gridGeometry(2, 3, 0, 10), hero)
                    .entries.empty());
}

} // namespace
} // namespace pellowmar
