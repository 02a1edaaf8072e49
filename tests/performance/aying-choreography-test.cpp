/*
 * Tests the sprite-hero choreography of one story of six scenes: which heroes and stages it
 * accepts, the walking and acting primitives that append timed entries to a plan builder, and
 * whole round plans built from a hero, a cast and a grid. Most tests build a hero from the shared
 * fixtures, optionally reshape one clip or registration, then read each entry of the resulting
 * plan through its closing frame. Positions are checked in points derived from slot sides, so each
 * worked number depends on the grid's side and gap. `playEveryTick` is the common sanity pass:
 * whatever the plan, every sampled frame must name an existing clip, a frame inside it and a
 * finite position.
 */
#include "performance/aying-choreography.h"

#include "tests/performance/aying-hero.h"
#include "tests/performance/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

namespace pellowmar {
namespace {

using test::FakeHeroBuilder;
using test::gridGeometry;

using test::ayingCast;
using test::ayingHero;
// Both orders are bound by reference to the fixtures' vectors, so every test here reads the same
// story order and the same order with one pair exchanged.
const std::vector<std::int64_t>& storyOrder = test::ayingStoryOrder;
const std::vector<std::int64_t>& exchangedOrder = test::ayingExchangedOrder;

// Assembles by hand the stage a round plan would use, so the primitives can be called on it
// directly without building a whole plan.
RoundStagePtr stageFor(const StageGeometry& geometry, const std::vector<std::int64_t>& scenes,
    std::shared_ptr<const SpriteHero> hero)
{
    auto stage = std::make_shared<RoundStage>();
    stage->composition = ayingCast(scenes);
    stage->geometry = geometry;
    stage->size = geometry.characterSize();
    // The route snakes through the grid's slots, and the return path leads from the route's last
    // slot back to its first.
    stage->route = snakeRoute(geometry);
    stage->returnPath = geometry.returnPath(stage->route.back(), stage->route.front());
    stage->hero = std::move(hero);
    return stage;
}

// Evaluating a phase at its own duration yields the frame the entry ends on, which is the frame
// these tests compare.
HeroFrame frameOf(const RoundPlan::Entry& entry) { return entry.phase.evaluate(entry.phase.duration); }

// Plays the plan at every tick; every frame must name a clip of the hero and a
// frame inside it.
void playEveryTick(const RoundPlan& plan, const SpriteHero& hero)
{
    // An empty plan has no duration or clip to check, so it passes as it is.
    if (plan.entries.empty())
        return;
    // Samples at 24 ticks per second from 0 up to one tick past the plan's duration, so the frame
    // after the last entry's end is checked too.
    for (int k = 0; k <= static_cast<int>(plan.duration * 24) + 1; ++k) {
        const HeroFrame frame = plan.frame(k / 24.0).frame;
        const SpriteClip* clip = hero.clip(frame.clip);
        ASSERT_NE(clip, nullptr) << frame.clip;
        ASSERT_TRUE(frame.frame.has_value());
        ASSERT_GE(*frame.frame, 0);
        ASSERT_LT(static_cast<std::size_t>(*frame.frame), clip->frameCount()) << frame.clip;
        ASSERT_TRUE(std::isfinite(frame.position.x) && std::isfinite(frame.position.y));
    }
}

// Lists each entry's phase title once per run of equal titles, giving the sequence of acts in
// order.
std::vector<std::string> titlesOf(const RoundPlan& plan)
{
    std::vector<std::string> titles;
    for (const auto& entry : plan.entries) {
        const std::string title = frameOf(entry).phase.str();
        // Only a change of title starts a new item, so a walk of many steps counts once, while a
        // title that comes back later counts again.
        if (titles.empty() || titles.back() != title)
            titles.push_back(title);
    }
    return titles;
}

// --- sprite check, stage check, variant ---------------------------------------

struct SupportCase {
    // Labels the instantiated test.
    std::string name;
    // Edits the complete fixture hero before it is judged.
    std::function<void(SpriteHero&)> change;
    // What `supports` must answer for the edited hero.
    bool supported;
};

class AyingSupports : public testing::TestWithParam<SupportCase> {};

TEST_P(AyingSupports, judgesTheSprites)
{
    // The fixture hero with registration shifts of 0.01 and 0.02 slot sides, complete unless the
    // case changes it.
    FakeHeroBuilder builder = ayingHero(0.01, 0.02);
    GetParam().change(builder.hero());
    EXPECT_EQ(AyingChoreography::supports(builder.hero()), GetParam().supported);
}

// Builds a change that sets the shift of the fourth registration of `clip`; the cases use it for a
// missing shift, a wrong count of numbers, and NaN or infinity.
const auto setShift = [](const std::string& clip, std::optional<std::vector<double>> shift) {
    return [=](SpriteHero& hero) { hero.registrations[clip][3].shift = shift; };
};

INSTANTIATE_TEST_SUITE_P(Cases, AyingSupports,
    testing::Values(SupportCase {"complete", [](SpriteHero&) {}, true},
        SupportCase {"noClips", [](SpriteHero& h) { h.clips.clear(); }, false},
        SupportCase {"missingClip", [](SpriteHero& h) { h.clips.erase("806_landing"); }, false},
        SupportCase {"missingRegistrations", [](SpriteHero& h) { h.registrations.erase("805_hop"); }, false},
        SupportCase {"fewerRegistrations", [](SpriteHero& h) { h.registrations["803_rise"].pop_back(); }, false},
        SupportCase {"noShift", setShift("801_borrow", std::nullopt), false},
        SupportCase {"oneNumber", setShift("801_borrow", std::vector<double> {0.1}), false},
        SupportCase {"threeNumbers", setShift("801_borrow", std::vector<double> {0.1, 0.2, 0.3}), false},
        SupportCase {"notANumber",
            setShift("802_shrug", std::vector<double> {0.1, std::numeric_limits<double>::quiet_NaN()}), false},
        SupportCase {"infinite",
            setShift("802_shrug", std::vector<double> {std::numeric_limits<double>::infinity(), 0}), false},
        SupportCase {"emptyActClip",
            [](SpriteHero& h) {
                // An act clip with no frames and no registrations is still accepted, unlike the
                // walk and look-back clips below.
                h.clips["801_up"].images = std::make_shared<test::FakeFrames>(0, PixelSize {64, 64});
                h.registrations["801_up"].clear();
            },
            true},
        // A walk picks its frames modulo the frame count and the look-back
        // shows the last frame of "802_return": neither may be empty.
        SupportCase {"emptyWalk",
            [](SpriteHero& h) {
                h.clips["walk_dark"].images = std::make_shared<test::FakeFrames>(0, PixelSize {64, 64});
                h.registrations["walk_dark"].clear();
            },
            false},
        SupportCase {"emptyLookBack",
            [](SpriteHero& h) {
                h.clips["802_return"].images = std::make_shared<test::FakeFrames>(0, PixelSize {64, 64});
                h.registrations["802_return"].clear();
            },
            false}),
    [](const auto& info) { return info.param.name; });

TEST(AyingStage, fitsOnlyTheStoryGrid)
{
    EXPECT_TRUE(AyingChoreography::fits(gridGeometry(2, 3)));
    EXPECT_FALSE(AyingChoreography::fits(gridGeometry(3, 3)));
    EXPECT_FALSE(AyingChoreography::fits(gridGeometry(1, 3)));
    // A 2x3 grid with its last slot rect removed must be refused.
    StageGeometry missing = gridGeometry(2, 3);
    missing.rects.pop_back();
    EXPECT_FALSE(AyingChoreography::fits(missing));
    // A 2x3 grid whose order names slot 0 twice must be refused.
    StageGeometry twice = gridGeometry(2, 3);
    twice.order[5] = 0;
    EXPECT_FALSE(AyingChoreography::fits(twice));
}

TEST(AyingStage, exchangedOnlyWithThePairSwapped)
{
    EXPECT_FALSE(AyingChoreography::exchanged(ayingCast(storyOrder)));
    EXPECT_TRUE(AyingChoreography::exchanged(ayingCast(exchangedOrder)));
    // Five scenes, one short of the story, are never taken as the exchanged variant.
    EXPECT_FALSE(AyingChoreography::exchanged(ayingCast({801, 802, 803, 806, 805})));
}

// --- primitives -------------------------------------------------------------------

// The laundry patch cycles every 0.5 s of round time (none, "gust", none,
// "lull") by the start of each entry, over whatever the hero does: the 32 steps
// of the entrance, then the borrowing, whose door opens at its frame 12.
TEST(AyingRound, laundryFollowsTheEntryStartOnThePlan)
{
    const auto hero = ayingHero().build();
    const RoundPlan plan = buildRoundPlan(AyingChoreography(hero), ayingCast(storyOrder), gridGeometry(2, 3), hero);
    const std::vector<std::tuple<std::size_t, std::optional<std::string>, std::optional<std::string>>> rows {
        {11, std::nullopt, std::nullopt}, // 0.458 s, entering
        {13, "gust", std::nullopt},       // 0.542 s
        {23, "gust", std::nullopt},       // 0.958 s
        {25, std::nullopt, std::nullopt}, // 1.042 s
        {37, "lull", std::nullopt},       // 1.542 s, borrowing
        {44, "lull", "open"},             // 1.833 s, the shrine door open
        {49, std::nullopt, "open"},       // 2.042 s
        {61, "gust", "open"},             // 2.542 s
    };
    // Row 61 is the largest index read below, so the plan must hold at least 62 entries.
    ASSERT_GT(plan.entries.size(), 61u);
    const auto state = [](const HeroFrame& frame, const std::string& patch) {
        const auto found = frame.patches.find(patch);
        return found == frame.patches.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    for (const auto& [index, laundry, door] : rows) {
        const RoundPlan::Entry& entry = plan.entries[index];
        // Each entry before index 62 lasts one tick, so entry `index` starts at `index / 24`
        // seconds: 37 / 24 = 1.542 s falls in the fourth half-second, the "lull" quarter.
        EXPECT_NEAR(entry.start, index / 24.0, 1e-9);
        EXPECT_EQ(state(frameOf(entry), "laundry"), laundry) << index;
        EXPECT_EQ(state(frameOf(entry), "shrine_door"), door) << index;
    }
}

TEST(AyingPrimitives, slotAtPoint)
{
    // Touching slots of side 100: slot 0 spans x 0..100, y 100..200.
    const auto touching = stageFor(gridGeometry(2, 3, 100, 0), storyOrder, ayingHero().build());
    // Slots of side 100 with gaps of 20 points, so points can fall between slots.
    const auto apart = stageFor(gridGeometry(2, 3, 100, 20), storyOrder, ayingHero().build());
    const std::vector<std::tuple<const RoundStage*, Point, int>> cases {
        {touching.get(), {50, 150}, 0},
        {touching.get(), {100, 150}, 1}, // the shared edge belongs to the slot whose min edge it is
        {touching.get(), {50, 100}, 0},  // a bottom edge belongs to the slot above, whose minY it is
        {touching.get(), {299, 99}, 5},
        {apart.get(), {110, 150}, 0}, // in the gap, equally far from slots 0 and 1: the lower index
        {apart.get(), {112, 150}, 1},
        {apart.get(), {-500, -500}, 3},
    };
    // `slotAt` answers a slot even far outside the grid: (-500, -500) lies nearest slot 3.
    for (const auto& [stage, point, slot] : cases)
        EXPECT_EQ(AyingChoreography::slotAt(*stage, point), slot) << point.x << "," << point.y;
}

TEST(AyingPrimitives, walkStepsAndCycle)
{
    // Each step of the lit walk shifted by its own frame: frame k by
    // ((k + 1) / 100, 2 / 100) slot sides, that is (k + 1, -2) points here.
    FakeHeroBuilder builder = ayingHero();
    // Replaces the lit walk with 12 frames whose x shift grows with the frame index, so each
    // step's position shows which frame it used.
    builder.clip("walk_lit", 12, [](int k) { return test::ayingRegistration(0.01 * (k + 1), 0.02); });
    const auto hero = builder.build();
    const AyingChoreography choreography(hero);
    const auto stage = stageFor(gridGeometry(2, 3, 100, 0), storyOrder, hero);
    RoundPlanBuilder plan;

    // 0.014 sides per tick: 0.3 sides take 21 steps (21.43 rounded).
    choreography.walk(*stage, plan, true, "a", {10, 140}, {40, 140});
    // The walk is from x 10 to 40 at side 100, that is 0.3 sides, and 0.3 / 0.014 = 21.43 rounds
    // to 21 entries.
    ASSERT_EQ(plan.entries.size(), 21u);
    EXPECT_EQ(plan.facing, 1);
    const HeroFrame first = frameOf(plan.entries.front());
    EXPECT_EQ(first.frame, 0);
    EXPECT_NEAR(first.position.x, 12.428571, 1e-6); // 10 + 30 / 21, shifted by 1
    EXPECT_NEAR(first.position.y, 138, 1e-9);
    // The last step lands on its end point 40 plus frame 8's shift of 9 points, giving 49; y is
    // 140 less the 2-point shift.
    EXPECT_EQ(frameOf(plan.entries.back()).frame, 8); // step 21 shows frame 20 mod 12
    EXPECT_EQ(frameOf(plan.entries.back()).position, (Point {49, 138}));

    // Too short, or purely vertical: nothing, and the facing stays.
    plan.facing = -1;
    // A horizontal distance of 0.6 points is 0.006 sides, which rounds to no step, so neither
    // entries nor facing change.
    choreography.walk(*stage, plan, true, "a", {40, 140}, {40.6, 150});
    EXPECT_EQ(plan.entries.size(), 21u);
    EXPECT_EQ(plan.facing, -1);

    // The same clip continues its cycle; going left mirrors the steps and
    // their shift.
    choreography.walk(*stage, plan, true, "b", {40, 140}, {39, 140});
    ASSERT_EQ(plan.entries.size(), 22u);
    const HeroFrame next = frameOf(plan.entries.back());
    EXPECT_EQ(next.frame, 9);
    EXPECT_EQ(next.scale, (Size {-1, 1}));
    // Mirrored, the shift of frame 9 (10 points) is subtracted: 39 - 10 = 29.
    EXPECT_EQ(next.position, (Point {29, 138}));

    // The other clip starts at frame 0.
    choreography.walk(*stage, plan, false, "c", {39, 140}, {40, 140});
    EXPECT_EQ(frameOf(plan.entries.back()).frame, 0);
    EXPECT_EQ(plan.entries.back().phase.kind, MotionPhase::Kind::cruise);
    EXPECT_EQ(frameOf(plan.entries.back()).occlusion, AyingChoreography::baseOcclusion());
}

TEST(AyingPrimitives, walkTowardCrossesCellEdgesOnTheFloorLines)
{
    const auto hero = ayingHero().build();
    const AyingChoreography choreography(hero);
    // Slot 0 (801) spans x 0..100, slot 1 (803) x 120..220; both floor lines 0.67.
    const auto stage = stageFor(gridGeometry(2, 3, 100, 20), storyOrder, hero);
    RoundPlanBuilder builder;
    // Places the hero in slot 0 at (50, 150) before the two walks toward other points.
    choreography.walk(*stage, builder, true, "in", {20, 150}, {50, 150});

    const std::size_t before = builder.entries.size();
    choreography.walkToward(*stage, builder, {60, 150}, 0, true, "same");
    // A target in the same slot is one straight walk: 10 points is 0.1 sides, and 0.1 / 0.014 =
    // 7.14 rounds to 7 entries.
    EXPECT_EQ(builder.entries.size(), before + 7); // one straight walk of 10 points

    choreography.walkToward(*stage, builder, {160, 160}, 1, true, "over");
    std::vector<Point> corners;
    for (std::size_t i = before + 1; i < builder.entries.size(); ++i)
        corners.push_back(frameOf(builder.entries[i]).position);
    // With a gap of 20 the upper row ends at y 220, so slot 0's floor line at 0.67 sides lies at
    // 220 - 67 = 153 points.
    const double floor = 220 - 0.67 * 100;
    EXPECT_NE(std::find(corners.begin(), corners.end(), Point {100, floor}), corners.end());
    EXPECT_NE(std::find(corners.begin(), corners.end(), Point {120, floor}), corners.end());
    EXPECT_EQ(corners.back(), (Point {160, 160}));
    // The entries after crossing are tagged with the target slot 1 passed to `walkToward`.
    EXPECT_EQ(builder.entries.back().phase.slot, 1);
}

TEST(AyingPrimitives, performPlacesEveryFrameAndCarriesPatches)
{
    // The hero shifts every frame by (0.01, 0.02) sides, that is by (1, -2) points on slots of
    // side 100.
    const auto hero = ayingHero(0.01, 0.02).build();
    const AyingChoreography choreography(hero);
    const auto stage = stageFor(gridGeometry(2, 3, 100, 0), storyOrder, hero);
    RoundPlanBuilder builder;
    builder.facing = -1;
    // Frame 12 opens the door; the close at 99 lies beyond the clip's 20 frames.
    choreography.perform(*stage, builder, "805_hop", 4, "t", {AyingChoreography::Placement::Mode::at, {50, 50}},
        {{12, "door", "open"}, {99, "door", std::nullopt}}, {{805, "mask"}, {806, "other"}});
    // One entry per frame of the 20-frame clip; patches keyed to frames beyond the clip, like the
    // close at 99, never apply.
    ASSERT_EQ(builder.entries.size(), 20u);
    // Performing resets the facing to the right, whatever the builder held before.
    EXPECT_EQ(builder.facing, 1);
    const HeroFrame first = frameOf(builder.entries.front());
    // Placed at (50, 50), the first frame's anchor is moved by the registration shift to (51, 48).
    EXPECT_EQ(first.position, (Point {51, 48}));
    EXPECT_EQ(first.scale, (Size {1, 1}));
    EXPECT_EQ(first.patches.count("door"), 0u);
    EXPECT_EQ(frameOf(builder.entries[12]).patches.at("door"), "open");
    EXPECT_EQ(frameOf(builder.entries.back()).patches.at("door"), "open");
    // The phase's own mask wins over the base mask of the same scene.
    EXPECT_EQ(first.occlusion, (AyingChoreography::Occlusion {{802, "rail"}, {805, "mask"}, {806, "other"}}));

    // Ending at a point: the last frame's anchor lies exactly there.
    choreography.perform(
        *stage, builder, "806_turn", 3, "t", {AyingChoreography::Placement::Mode::endingAt, {30, 40}});
    // The `endingAt` placement shifts the whole clip so that its last frame's anchor lands on the
    // given point, whatever its registrations.
    EXPECT_EQ(frameOf(builder.entries.back()).position, (Point {30, 40}));
    EXPECT_EQ(frameOf(builder.entries.back()).patches.at("door"), "open");
}

// --- entrance, exit and whole rounds ----------------------------------------------

TEST(AyingRound, entranceAndExitTake32StepsAtAnySize)
{
    // The same counts must hold at small, medium and large slot sides, with a 10-point gap.
    for (double side : {80.0, 164.0, 300.0}) {
        const auto hero = ayingHero().build();
        const AyingChoreography choreography(hero);
        const StageGeometry geometry = gridGeometry(2, 3, side, 10);
        const RoundPlan plan = buildRoundPlan(choreography, ayingCast(storyOrder), geometry, hero);
        ASSERT_GE(plan.entries.size(), 64u);
        const Rect home = geometry.rects[0];
        // The home point lies 0.42 sides from the home slot's left edge and 0.615 sides above its
        // bottom edge.
        const Point h {home.minX() + 0.42 * side, home.maxY() - 0.615 * side};
        // The loop starts after the 32 entrance steps, 32 / 24 seconds into the plan.
        EXPECT_NEAR(plan.loop.lowerBound, 32.0 / 24, 1e-9) << side;
        const HeroFrame entered = frameOf(plan.entries[31]);
        EXPECT_EQ(entered.phase, "入场");
        EXPECT_NEAR(entered.position.x, h.x, 1e-9);
        EXPECT_EQ(entered.scale.width, 1);
        // The exit lasts the 32 ticks from the loop's end to the plan's end and finishes facing
        // left, 0.45 sides left of home.
        EXPECT_NEAR(plan.duration - plan.loop.upperBound, 32.0 / 24, 1e-9) << side;
        const HeroFrame left = frameOf(plan.entries.back());
        EXPECT_EQ(left.phase, "收场");
        EXPECT_EQ(left.scale.width, -1);
        EXPECT_NEAR(left.position.x, h.x - 0.45 * side, 1e-9);
    }
}

TEST(AyingRound, storyOrderEndsOnTheBridge)
{
    const auto hero = ayingHero().build();
    const AyingChoreography choreography(hero);
    const RoundPlan plan = buildRoundPlan(choreography, ayingCast(storyOrder), gridGeometry(2, 3), hero);
    ASSERT_FALSE(plan.entries.empty());
    // The acts of positions 3 to 5 append nothing: no phase in the lower row.
    for (const auto& entry : plan.entries)
        EXPECT_LT(entry.phase.slot, 3);
    EXPECT_EQ(titlesOf(plan),
        (std::vector<std::string> {"入场", "借火", "走进下一格", "烤手", "走进下一格", "火被吹灭了", "往回走",
            "回望炉火", "往回走", "转身", "收场"}));

    // The walk into the boiler room carries the lit flame.
    for (const auto& entry : plan.entries)
        if (frameOf(entry).phase == "走进下一格" && entry.phase.slot == 1) {
            EXPECT_EQ(frameOf(entry).clip, "walk_lit");
        }

    const auto find = [&](const std::string& title) {
        return std::find_if(plan.entries.begin(), plan.entries.end(), [&](const auto& e) {
            // One-tick entries of the same title are skipped, so the search finds the held phase
            // rather than a transition tick.
            return frameOf(e).phase == title && e.phase.duration > 1.0 / 24 + 1e-9;
        });
    };
    const auto blownOut = find("火被吹灭了");
    ASSERT_NE(blownOut, plan.entries.end());
    EXPECT_DOUBLE_EQ(blownOut->phase.duration, 0.75);
    EXPECT_EQ(frameOf(*blownOut).frame, 29);
    EXPECT_EQ(frameOf(*blownOut).scale.width, 1);

    const auto lookBack = find("回望炉火");
    ASSERT_NE(lookBack, plan.entries.end());
    EXPECT_DOUBLE_EQ(lookBack->phase.duration, 1.0 / 3);
    EXPECT_EQ(frameOf(*lookBack).clip, "802_return");
    EXPECT_EQ(frameOf(*lookBack).frame, 19);
    // The look-back keeps the facing of the entry before it instead of turning.
    EXPECT_EQ(frameOf(*lookBack).scale.width, frameOf(*(lookBack - 1)).scale.width);
    EXPECT_EQ(lookBack->phase.slot, 1);

    playEveryTick(plan, *hero);
}

TEST(AyingRound, exchangedPairReachesGrandma)
{
    const auto hero = ayingHero(0.01, -0.02).build();
    const AyingChoreography choreography(hero);
    const StageGeometry geometry = gridGeometry(2, 3);
    const RoundPlan plan = buildRoundPlan(choreography, ayingCast(exchangedOrder), geometry, hero);
    ASSERT_FALSE(plan.entries.empty());
    EXPECT_EQ(titlesOf(plan),
        (std::vector<std::string> {"入场", "借火", "走进下一格", "耸耸肩过桥", "走进下一格", "借炉火", "走到地板口",
            "转身下梯", "顺着竹梯下来", "走进下一格", "跳过水桶", "走进下一格", "给婆婆点灯", "走到楼梯", "转身上楼",
            "上楼回去", "踏上平台", "从检修口上来", "走回神龛", "转身", "收场"}));

    // The walks into cells, one run per act: only the one into the boiler
    // room is unlit, and every walk of the way back is unlit.
    std::vector<std::set<std::string>> walksIn;
    std::string previous;
    // Consecutive entries titled as a walk into the next cell form one run; each run collects the
    // set of walk clips it used.
    for (const auto& entry : plan.entries) {
        const HeroFrame frame = frameOf(entry);
        if (frame.phase == "走进下一格") {
            if (previous != frame.phase)
                walksIn.emplace_back();
            walksIn.back().insert(frame.clip);
        }
        if (frame.phase == "往回走" || frame.phase == "走到楼梯" || frame.phase == "走回神龛") {
            EXPECT_EQ(frame.clip, "walk_dark");
        }
        previous = frame.phase.str();
    }
    const std::set<std::string> lit {"walk_lit"};
    const std::set<std::string> dark {"walk_dark"};
    // Four walks into cells in the exchanged order: only the second, into the boiler room, uses
    // the dark walk.
    EXPECT_EQ(walksIn, (std::vector<std::set<std::string>> {lit, dark, lit, lit}));

    // The climb down the ladder ends with its anchor on the floor line of slot 5.
    const auto climbEnd = std::find_if(plan.entries.rbegin(), plan.entries.rend(),
        [](const auto& e) { return frameOf(e).clip == "804_climb"; });
    ASSERT_NE(climbEnd, plan.entries.rend());
    const Rect lightWell = geometry.rects[5];
    // The expected x adds the hero's 0.01 x shift to the climb's own 0.505 sides from slot 5's
    // left edge.
    EXPECT_NEAR(frameOf(*climbEnd).position.x, lightWell.minX() + (0.505 + 0.01) * lightWell.width(), 1e-9);
    EXPECT_NEAR(frameOf(*climbEnd).position.y, lightWell.maxY() - 0.685 * lightWell.height(), 1e-9);

    const auto up = std::find_if(plan.entries.begin(), plan.entries.end(),
        [](const auto& e) { return frameOf(e).clip == "801_up"; });
    ASSERT_NE(up, plan.entries.end());
    // Climbing up through the hatch is masked by scene 801's "hatch" occlusion and placed in slot
    // 0.
    EXPECT_EQ(frameOf(*up).occlusion.at(801), "hatch");
    EXPECT_EQ(up->phase.slot, 0);

    playEveryTick(plan, *hero);
}

TEST(AyingRound, closingFrameAtHomeInBothVariants)
{
    for (const auto& scenes : {storyOrder, exchangedOrder}) {
        const auto hero = ayingHero().build();
        const AyingChoreography choreography(hero);
        const StageGeometry geometry = gridGeometry(2, 3);
        const RoundPlan plan = buildRoundPlan(choreography, ayingCast(scenes), geometry, hero);
        const auto closing = std::find_if(plan.entries.begin(), plan.entries.end(),
            [&](const auto& e) { return e.start + e.phase.duration >= plan.loop.upperBound - 1e-9; });
        ASSERT_NE(closing, plan.entries.end());
        const HeroFrame frame = frameOf(*closing);
        EXPECT_EQ(frame.phase, "转身");
        EXPECT_EQ(frame.clip, "walk_dark");
        EXPECT_EQ(frame.frame, 0);
        EXPECT_EQ(frame.scale, (Size {1, 1}));
        EXPECT_DOUBLE_EQ(closing->phase.duration, 1.0 / 24);
        const Rect home = geometry.rects[0];
        EXPECT_EQ(frame.position, (Point {home.minX() + 0.42 * home.width(), home.maxY() - 0.615 * home.height()}));
    }
}

TEST(AyingRound, aPatchLeftOpenStaysOpen)
{
    // A borrowing clip of 40 frames never reaches the door's close at frame 57.
    const auto shortHero = ayingHero(0, 0, "801_borrow", 40).build();
    const AyingChoreography choreography(shortHero);
    const RoundPlan plan = buildRoundPlan(choreography, ayingCast(storyOrder), gridGeometry(2, 3), shortHero);
    ASSERT_FALSE(plan.entries.empty());
    // Just before the loop ends, the door opened at frame 12 is still open, since the 40-frame
    // clip never plays frame 57.
    EXPECT_EQ(plan.frame(plan.loop.upperBound - 0.01).frame.patches.at("shrine_door"), "open");

    const auto fullHero = ayingHero().build();
    const RoundPlan closed
        = buildRoundPlan(AyingChoreography(fullHero), ayingCast(storyOrder), gridGeometry(2, 3), fullHero);
    // The full hero reaches frame 57, so no door patch remains at the loop's end.
    EXPECT_EQ(closed.frame(closed.loop.upperBound - 0.01).frame.patches.count("shrine_door"), 0u);
}

TEST(AyingRound, unknownSceneHasNoAct)
{
    const auto hero = ayingHero().build();
    const AyingChoreography choreography(hero);
    // Scene 999 at position 1 has no act known to the choreography.
    const auto stage = stageFor(gridGeometry(2, 3), {801, 999, 802, 806, 805, 804}, hero);
    RoundPlanBuilder builder;
    choreography.entrance(stage, builder);
    const std::size_t entered = builder.entries.size();
    // The entrance has appended its entries; an act for the unknown scene must add none.
    choreography.act(1, stage, builder);
    EXPECT_EQ(builder.entries.size(), entered);
}

TEST(AyingRound, stagesThatDoNotFitNeverCrash)
{
    const auto hero = ayingHero().build();
    const AyingChoreography choreography(hero);
    struct Case {
        StageGeometry geometry;
        std::vector<std::int64_t> scenes;
    };
    // Grids that are too big, too small or too short, and casts with too few or unknown scenes;
    // each plan, even an empty one, must pass `playEveryTick`.
    const std::vector<Case> cases {
        {gridGeometry(3, 3), {801, 802, 803, 806, 805, 804, 801, 802, 803}},
        {gridGeometry(1, 1), {801}},
        {gridGeometry(1, 3), {801, 802, 803}},
        {gridGeometry(2, 3), {801, 803}},
        {gridGeometry(2, 3), {801, 803, 802, 806, 805, 999}},
    };
    for (const Case& c : cases) {
        const RoundPlan plan = buildRoundPlan(choreography, ayingCast(c.scenes), c.geometry, hero);
        playEveryTick(plan, *hero);
    }
    // Without sprites, or on slots without size, the round rests instead of
    // failing.
    const RoundPlan none = buildRoundPlan(AyingChoreography(nullptr), ayingCast(storyOrder), gridGeometry(2, 3), {});
    EXPECT_TRUE(none.entries.empty());
    EXPECT_TRUE(buildRoundPlan(choreography, ayingCast(storyOrder), gridGeometry(2, 3, 0, 10), hero).entries.empty());
}

} // namespace
} // namespace pellowmar
