/*
 * Tests the Shiyue choreography piece by piece and as a whole round. Its static tables and its
 * sprite check are probed directly. The moves (walks, step outs and turns, hops, falls and floats)
 * are appended to a builder on a stage assembled by hand; a helper first seeds the builder with
 * one standing frame, because each move continues from the builder's last frame. Full rounds are
 * then built through buildRoundPlan over a 3 x 3 grid. Their entries are searched by clip, frame
 * and phase title to check durations in 24 fps ticks, positions, occlusion tags and the order of
 * moves, and every tick is sampled for a valid clip frame.
 */
#include "performance/shiyue-choreography.h"

#include "tests/performance/shiyue-hero.h"
#include "tests/performance/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pellowmar {
namespace {

using test::FakeHeroBuilder;
using test::gridGeometry;
using Kind = MotionPhase::Kind;

using test::shiyueCast;
using test::shiyueHero;
// Scene list for the story rounds, one scene per grid cell.
const std::vector<std::int64_t>& storyCells = test::shiyueStoryCells;
// Fixture registration, passed when a test rebuilds a clip with a different frame count.
const auto standing = test::shiyueRegistration;

// Builds the RoundStage that buildRoundPlan would otherwise prepare, so move builders can be
// called directly. It uses the same spiral that route() returns and a return path from slot 4, the
// spiral's last slot, home to slot 0.
RoundStagePtr stageFor(const StageGeometry& geometry, const std::vector<std::int64_t>& scenes,
    std::shared_ptr<const SpriteHero> hero)
{
    auto stage = std::make_shared<RoundStage>();
    stage->composition = shiyueCast(scenes);
    stage->geometry = geometry;
    stage->size = geometry.characterSize();
    stage->route = {0, 1, 2, 5, 8, 7, 6, 3, 4};
    stage->returnPath = geometry.returnPath(4, 0);
    stage->hero = std::move(hero);
    return stage;
}

// Evaluates a phase at its own end, giving the frame the tests compare positions, clips and titles
// against.
HeroFrame frameOf(const RoundPlan::Entry& entry) { return entry.phase.evaluate(entry.phase.duration); }
// Converts a phase length to 24 fps ticks; rounding absorbs floating error, so 2/24 reads as 2
// rather than 1.
int ticksOf(const RoundPlan::Entry& entry) { return static_cast<int>(std::lround(entry.phase.duration * 24)); }

// Puts the hero standing at `at`, so that the moves have a last frame.
void seed(RoundPlanBuilder& builder, const std::string& clip, Point at)
{
    HeroFrame frame;
    frame.position = at;
    frame.clip = clip;
    frame.frame = 0;
    MotionPhase phase;
    // One tick long, at the default slot.
    phase.duration = 1.0 / 24;
    phase.evaluate = [frame](double) { return frame; };
    builder.append(phase);
}

// Matches on the title of each entry's last frame; the pointers stay valid only while the vector
// is not modified.
std::vector<const RoundPlan::Entry*> titled(const std::vector<RoundPlan::Entry>& entries, const std::string& title)
{
    std::vector<const RoundPlan::Entry*> result;
    for (const auto& entry : entries)
        if (frameOf(entry).phase == title)
            result.push_back(&entry);
    return result;
}

void playEveryTick(const RoundPlan& plan, const SpriteHero& hero)
{
    // Runs one tick past duration × 24 so lookups clamped at the end are checked too. Each frame
    // must name a known clip, carry a frame index inside that clip and have a finite position.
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

// --- tables, sprite contract, stage -------------------------------------------------

TEST(ShiyueTables, scaledTicks)
{
    // The pairs follow three quarters of the written count rounded half up, never below four: 24 →
    // 18, 10 → 7.5 → 8, 4 → 3 raised to 4.
    const std::vector<std::pair<int, int>> cases {{4, 4}, {5, 4}, {6, 5}, {7, 5}, {8, 6}, {9, 7}, {10, 8}, {12, 9},
        {14, 11}, {15, 11}, {16, 12}, {18, 14}, {20, 15}, {22, 17}, {24, 18}};
    for (const auto& [written, played] : cases)
        EXPECT_EQ(ShiyueChoreography::scaledTicks(written), played) << written;
}

TEST(ShiyueTables, floatPoses)
{
    // Only these float steps are pinned; the pose rises and falls back rather than growing with j.
    const std::vector<std::pair<int, int>> cases {{1, 3}, {3, 3}, {4, 4}, {5, 4}, {6, 5}, {11, 5}, {12, 4}, {18, 5}};
    for (const auto& [j, pose] : cases)
        EXPECT_EQ(ShiyueChoreography::floatPose(j), pose) << j;
}

struct SupportCase {
    std::string name;
    // Mutates a complete fake hero before supports() judges it.
    std::function<void(FakeHeroBuilder&)> change;
    bool supported;
};

class ShiyueSupports : public testing::TestWithParam<SupportCase> {};

TEST_P(ShiyueSupports, judgesTheSprites)
{
    FakeHeroBuilder builder = shiyueHero();
    // change and supports both work on builder.hero(), so the judgement sees the modified sprites.
    GetParam().change(builder);
    EXPECT_EQ(ShiyueChoreography::supports(builder.hero()), GetParam().supported);
}

// Only the untouched set and the one with emptied walk registrations are accepted. Each other case
// breaks one clip's frame count, its presence, or one registration field, and must be refused.
INSTANTIATE_TEST_SUITE_P(Cases, ShiyueSupports,
    testing::Values(SupportCase {"complete", [](FakeHeroBuilder&) {}, true},
        SupportCase {"emptyWalkRegistrations", [](FakeHeroBuilder& b) { b.hero().registrations["705_walk"].clear(); },
            true},
        SupportCase {"actWithSixFrames", [](FakeHeroBuilder& b) { b.clip("702_act", 6, standing); }, false},
        SupportCase {"missingFloat", [](FakeHeroBuilder& b) { b.hero().clips.erase("704_float"); }, false},
        SupportCase {"centreOfThree",
            [](FakeHeroBuilder& b) { b.hero().registrations["703_hop"][2].centre = std::vector<double> {0.5, 0.6, 1}; },
            false},
        SupportCase {"lanternFrameUnregistered", [](FakeHeroBuilder& b) { b.hero().registrations["706_act"].resize(4); },
            false},
        SupportCase {"lanternWithoutContact",
            [](FakeHeroBuilder& b) { b.hero().registrations["709_act"][3].contact.reset(); }, false},
        SupportCase {"movieFrames", [](FakeHeroBuilder& b) { b.clip("707_grasp", 28, standing); }, false},
        SupportCase {"movieBodyBounds",
            [](FakeHeroBuilder& b) { b.hero().registrations["708_climb"][10].bodyBounds.reset(); }, false},
        // The flight poses and the start of the ink-pond climb are measured
        // during the round; sprites without them are refused up front.
        SupportCase {"flightPoseUnregistered",
            [](FakeHeroBuilder& b) { b.hero().registrations["706_hop"].resize(4); }, false},
        SupportCase {"floatAnchorOfOne",
            [](FakeHeroBuilder& b) { b.hero().registrations["701_float"][5].anchor = {0.5}; }, false},
        SupportCase {"contactOfOne",
            [](FakeHeroBuilder& b) { b.hero().registrations["709_hop"][3].contact = std::vector<double> {0.5}; },
            false},
        SupportCase {"climbUnregistered", [](FakeHeroBuilder& b) { b.hero().registrations["708_climb"].clear(); },
            false}),
    [](const auto& info) { return info.param.name; });

TEST(ShiyueStage, routeIsFixedAndOnlyTheNineSlotGridFits)
{
    const auto hero = shiyueHero().build();
    const ShiyueChoreography choreography(hero);
    const std::vector<int> spiral {0, 1, 2, 5, 8, 7, 6, 3, 4};
    // route ignores the geometry and returns the spiral even for grids with fewer than nine slots.
    for (const StageGeometry& geometry : {gridGeometry(3, 3), gridGeometry(2, 3), gridGeometry(1, 1)})
        EXPECT_EQ(choreography.route(geometry), spiral);
    EXPECT_TRUE(ShiyueChoreography::fits(gridGeometry(3, 3)));
    EXPECT_FALSE(ShiyueChoreography::fits(gridGeometry(2, 3)));
    EXPECT_FALSE(ShiyueChoreography::fits(gridGeometry(3, 2)));
    StageGeometry missing = gridGeometry(3, 3);
    // Dropping the last rectangle of a 3 x 3 grid is enough to make it not fit.
    missing.rects.pop_back();
    EXPECT_FALSE(ShiyueChoreography::fits(missing));

    // A stage that does not fit rests instead of failing.
    for (const auto& [geometry, scenes] :
        std::vector<std::pair<StageGeometry, std::vector<std::int64_t>>> {{gridGeometry(2, 3), {701, 702, 703, 704, 705, 706}},
            {gridGeometry(3, 3), {701, 702, 703}}, {gridGeometry(3, 3), {701, 702, 703, 708, 999, 704, 707, 706, 705}}}) {
        // A 2 x 3 grid, a list of only three scenes, and a list containing scene 999 must each
        // give an empty plan.
        const RoundPlan plan = buildRoundPlan(choreography, shiyueCast(scenes), geometry, hero);
        EXPECT_TRUE(plan.entries.empty());
    }
    // A choreography without a hero, given an empty hero, also yields nothing.
    EXPECT_TRUE(buildRoundPlan(ShiyueChoreography(nullptr), shiyueCast(storyCells), gridGeometry(3, 3), {}).entries.empty());
    // A 3 x 3 grid whose third argument, the side, is zero does not play either.
    EXPECT_TRUE(buildRoundPlan(choreography, shiyueCast(storyCells), gridGeometry(3, 3, 0, 10), hero).entries.empty());
}

// --- walking, turning, hopping ------------------------------------------------------

TEST(ShiyueMoves, walkFramesAndLengths)
{
    const auto hero = shiyueHero().build();
    const ShiyueChoreography choreography(hero);
    // Side 100: S = 100 points.
    const auto stage = stageFor(gridGeometry(3, 3, 100, 0), storyCells, hero);
    struct Case {
        double dx;
        std::size_t walking;
    };
    // At S = 100, 44 points gives 24 walk entries, 5 points gives 4, and 0.1 points gives none.
    for (const Case& c : {Case {44, 24}, Case {5, 4}, Case {0.1, 0}}) {
        RoundPlanBuilder builder;
        seed(builder, "701_walk", {10, 230});
        choreography.appendWalk(*stage, builder, {10, 230}, {10 + c.dx, 230}, 0, Kind::cruise, "w");
        // Minus one for the seed.
        const std::size_t appended = builder.entries.size() - 1;
        // When there are walk entries, one more follows them, standing at the target for 2 ticks.
        EXPECT_EQ(appended, c.walking == 0 ? 0 : c.walking + 1) << c.dx;
        if (c.walking == 0)
            continue;
        EXPECT_EQ(frameOf(builder.entries.back()).position, (Point {10 + c.dx, 230}));
        EXPECT_EQ(ticksOf(builder.entries.back()), 2);
    }

    RoundPlanBuilder builder;
    seed(builder, "701_walk", {10, 230});
    choreography.appendWalk(*stage, builder, {10, 230}, {54, 230}, 0, Kind::cruise, "w");
    // Walk-cycle frame of each of the first sixteen entries after the seed in the 44-point walk;
    // frames repeat two or three times and the cycle ends back on 1.
    const std::vector<int> cycle {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 1};
    for (std::size_t i = 0; i < cycle.size(); ++i)
        EXPECT_EQ(frameOf(builder.entries[i + 1]).frame, cycle[i]) << i;
}

TEST(ShiyueMoves, stepOutTurnAndVerticalWalk)
{
    const auto hero = shiyueHero().build();
    const ShiyueChoreography choreography(hero);
    const auto stage = stageFor(gridGeometry(3, 3, 100, 0), storyCells, hero);

    // From an act pose, facing left, walking right: step out, then turn round
    // in the previous pose at the previous place.
    RoundPlanBuilder builder;
    // Facing left, as after the entrance.
    builder.facing = -1;
    seed(builder, "701_act", {10, 230});
    choreography.appendWalk(*stage, builder, {10, 230}, {30, 230}, 0, Kind::perform, "w");
    ASSERT_GE(builder.entries.size(), 4u);
    const HeroFrame stepOut = frameOf(builder.entries[1]);
    EXPECT_EQ(stepOut.clip, "701_walk");
    // The step out plays 2 ticks of the walk clip.
    EXPECT_EQ(ticksOf(builder.entries[1]), 2);
    const HeroFrame turn = frameOf(builder.entries[2]);
    EXPECT_EQ(turn.phase, "转身");
    EXPECT_EQ(ticksOf(builder.entries[2]), 3);
    // Scale (1, 1) means the turn is drawn unmirrored, already facing right, and builder.facing
    // ends at 1.
    EXPECT_EQ(turn.scale, (Size {1, 1}));
    EXPECT_EQ(turn.position, (Point {10, 230}));
    EXPECT_EQ(builder.entries[2].phase.kind, Kind::launch);
    EXPECT_EQ(builder.facing, 1);

    // Straight down, or within 0.01 S of an act pose: nothing at all.
    RoundPlanBuilder still;
    seed(still, "701_act", {10, 230});
    // A target 30 points straight down gets no walking.
    choreography.appendWalk(*stage, still, {10, 230}, {10, 200}, 0, Kind::perform, "w");
    EXPECT_EQ(still.entries.size(), 2u); // only the step out of the act pose
    // 0.05 points is within 0.01 S = 1 point, so this second call adds nothing, not even another
    // step out, and the hero stays at the start.
    choreography.appendWalk(*stage, still, {10, 230}, {10.05, 230}, 0, Kind::perform, "w");
    EXPECT_EQ(still.entries.size(), 2u);
    EXPECT_EQ(frameOf(still.entries.back()).position, (Point {10, 230}));
}

TEST(ShiyueMoves, hopFlightFrames)
{
    const auto hero = shiyueHero().build();
    const ShiyueChoreography choreography(hero);
    const auto stage = stageFor(gridGeometry(3, 3, 100, 0), storyCells, hero);
    struct Case {
        double length; // in sides
        int flight;
        std::optional<int> onlyPose;
    };
    // A one-side hop to slot 1 flies 38 frames; quarter- and fifth-side hops fly 10 and 9 frames,
    // all in pose 4.
    for (const Case& c : {Case {1, 38, {}}, Case {0.25, 10, 4}, Case {0.2, 9, 4}}) {
        RoundPlanBuilder builder;
        seed(builder, "701_walk", {10, 230});
        // The slot argument is 1 only for the full-side hop, whose target lies in the next cell.
        choreography.appendHop(*stage, builder, {10, 230}, {10 + 100 * c.length, 230}, 0, c.length >= 1 ? 1 : 0,
            "flight", true);
        const auto flight = titled(builder.entries, "flight");
        EXPECT_EQ(static_cast<int>(flight.size()), c.flight) << c.length;
        if (c.onlyPose) {
            for (const auto* entry : flight)
                EXPECT_EQ(frameOf(*entry).frame, *c.onlyPose);
        }
        // 13 ticks of take-off and 13 of settling landing.
        EXPECT_EQ(builder.entries.size(), 1 + 5 + flight.size() + 5);
        // With the last argument true the hop ends on this settling title; the next test passes
        // false and ends on a 2-tick phase of another title.
        EXPECT_EQ(frameOf(builder.entries.back()).phase, "站稳");
    }
}

TEST(ShiyueMoves, hopArcAndHandOver)
{
    const auto hero = shiyueHero().build();
    const ShiyueChoreography choreography(hero);
    const auto stage = stageFor(gridGeometry(3, 3, 100, 0), storyCells, hero);
    RoundPlanBuilder builder;
    seed(builder, "701_walk", {10, 230});
    choreography.appendHop(*stage, builder, {10, 230}, {110, 230}, 0, 1, "flight", false);
    const auto flight = titled(builder.entries, "flight");
    ASSERT_EQ(flight.size(), 38u);
    // On level ground the arc rises 0.07 sides above the line at half way.
    EXPECT_NEAR(frameOf(*flight[18]).position.y, 237, 1e-9);
    // Handed over to slot 1 once, never back; the landing is in slot 1.
    bool reached = false;
    // Any flight entry in another slot after slot 1 was reached fails the test.
    for (const auto* entry : flight) {
        if (entry->phase.slot == 1) {
            reached = true;
        } else {
            EXPECT_FALSE(reached);
        }
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(frameOf(builder.entries.back()).phase, "缓冲");
    EXPECT_EQ(ticksOf(builder.entries.back()), 2);

    // A figure far taller than the room under the top edge flattens the arc to
    // the straight line.
    FakeHeroBuilder tall = shiyueHero();
    // A centre y of -3 on every hop frame makes the figure far taller than the room above it.
    for (auto& r : tall.hero().registrations["701_hop"])
        r.centre = std::vector<double> {0.5, -3};
    const auto tallHero = tall.build();
    const auto tallStage = stageFor(gridGeometry(3, 3, 100, 0), storyCells, tallHero);
    RoundPlanBuilder flat;
    seed(flat, "701_walk", {10, 230});
    ShiyueChoreography(tallHero).appendHop(*tallStage, flat, {10, 230}, {60, 230}, 0, 0, "flight", true);
    for (const auto* entry : titled(flat.entries, "flight"))
        EXPECT_EQ(frameOf(*entry).position.y, 230);
}

TEST(ShiyueMoves, fallAndFloatFrameCounts)
{
    const auto hero = shiyueHero().build();
    const ShiyueChoreography choreography(hero);
    // Every cell shows the mirror scene (floor 0.755), so slot 2 falls into 5.
    const std::vector<std::int64_t> mirrors(9, 703);
    struct Case {
        double lift; // slot 5 moved up by this many points
        int frames;
    };
    // With no lift the fall takes 46 frames; raising slot 5 by 70 points shortens the drop to 26.
    for (const Case& c : {Case {0, 46}, Case {70, 26}}) {
        StageGeometry geometry = gridGeometry(3, 3, 100, 0);
        geometry.rects[5] = geometry.rects[5].offsetBy(0, c.lift);
        const auto stage = stageFor(geometry, mirrors, hero);
        RoundPlanBuilder builder;
        // Seeded at the floor centre of slot 2, so the transition starts from the standing
        // position.
        seed(builder, "703_walk", ShiyueChoreography::floorCentre(*stage, 2));
        // Index 2 of the spiral is slot 2, and the next route entry is slot 5.
        choreography.transition(2, stage, builder);
        const auto falling = titled(builder.entries, "落进镜里的画");
        EXPECT_EQ(static_cast<int>(falling.size()), c.frames) << c.lift;
        // The first falling frame is occluded by the mirror scene's lip.
        EXPECT_EQ(frameOf(*falling.front()).occlusion.at(703), "mirror-lip");
        EXPECT_EQ(frameOf(builder.entries.back()).position, ShiyueChoreography::floorCentre(*stage, 5));
    }

    // Floating one side up: 49 rising and 8 settling frames, landing at the
    // floor centre of the slot above.
    const std::vector<std::int64_t> circles(9, 702);
    const auto stage = stageFor(gridGeometry(3, 3, 100, 0), circles, hero);
    RoundPlanBuilder builder;
    seed(builder, "702_walk", ShiyueChoreography::floorCentre(*stage, 4));
    // Float from slot 4 up to slot 1 in the lantern-circle scene.
    choreography.appendFloat(*stage, builder, 4, 1, true, false);
    EXPECT_EQ(titled(builder.entries, "被灯笼提起").size(), 49u);
    EXPECT_EQ(titled(builder.entries, "轻轻落下").size(), 8u);
    // Exactly one frame of the lantern-raising title comes before the rise.
    EXPECT_EQ(titled(builder.entries, "举起灯笼").size(), 1u);
    EXPECT_EQ(frameOf(builder.entries.back()).position, ShiyueChoreography::floorCentre(*stage, 1));

    // Down: straight down, x fixed.
    RoundPlanBuilder down;
    seed(down, "702_walk", {30, 250});
    // From slot 1 down to slot 4 with the other flag pair. The hero is seeded at x 30, the
    // descending frames keep that x, and the last entry still lands on slot 4's floor centre.
    choreography.appendFloat(*stage, down, 1, 4, false, true);
    for (const auto* entry : titled(down.entries, "撑灯缓缓落下"))
        EXPECT_EQ(frameOf(*entry).position.x, 30);
    EXPECT_EQ(frameOf(down.entries.back()).position, ShiyueChoreography::floorCentre(*stage, 4));
}

TEST(ShiyueMoves, floatIntoTheInkPondEndsWhereTheClimbBegins)
{
    // The climb's first frame has its body centre 0.1 right of the anchor and
    // its feet 0.05 lower than the last frame's.
    FakeHeroBuilder builder = shiyueHero();
    // front() is the climb's first frame and back() its last.
    auto& climb = builder.hero().registrations["708_climb"];
    climb.front().centre = std::vector<double> {0.6, 0.6};
    climb.front().bodyBounds = std::vector<double> {0.2, 0.1, 0.8, 0.95};
    climb.back().bodyBounds = std::vector<double> {0.2, 0.1, 0.8, 0.9};
    // displayScale 2 doubles the climb's first frame, hence k = size × 2 below.
    climb.front().displayScale = 2;
    const auto hero = builder.build();
    const std::vector<std::int64_t> scenes {701, 702, 703, 708, 709, 704, 707, 706, 705};
    const auto stage = stageFor(gridGeometry(3, 3, 100, 0), scenes, hero);
    RoundPlanBuilder plan;
    seed(plan, "707_walk", ShiyueChoreography::floorCentre(*stage, 6));
    // Float from slot 6 into the ink pond at slot 3.
    ShiyueChoreography(hero).appendFloat(*stage, plan, 6, 3, true, true);

    const double k = stage->size * 2;
    const Point pond = ShiyueChoreography::floorCentre(*stage, 3);
    const HeroFrame out = frameOf(plan.entries.back());
    EXPECT_EQ(out.phase, "探出墨池");
    EXPECT_EQ(ticksOf(plan.entries.back()), 5);
    // The float ends where the climb's first frame will place the body: x moved right by k × 0.1
    // from the pond's floor centre, y lowered by k × 0.05.
    EXPECT_NEAR(out.position.x, pond.x + k * 0.1, 1e-9);
    EXPECT_NEAR(out.position.y, pond.y - k * 0.05, 1e-9);
    // Only the ink-pond rim occludes the last float frame.
    EXPECT_EQ(out.occlusion, (std::map<std::int64_t, std::string> {{708, "ink-rim"}}));
    // Continuing from where the hero stands: no preparation frames.
    EXPECT_TRUE(titled(plan.entries, "举灯准备").empty());
}

// --- acts and the whole round --------------------------------------------------------

class ShiyueStory : public testing::Test {
protected:
    // A fresh fixture per TEST_F: a 3 x 3 grid of side 100, and a plan built from the story cells.
    std::shared_ptr<const SpriteHero> hero = shiyueHero().build();
    ShiyueChoreography choreography {hero};
    StageGeometry geometry = gridGeometry(3, 3, 100, 10);
    // Declared after the members it reads, so they are initialised before buildRoundPlan runs.
    RoundPlan plan = buildRoundPlan(choreography, shiyueCast(storyCells), geometry, hero);
};

TEST_F(ShiyueStory, entranceAndExit)
{
    // Guards the indexed reads in the tests below.
    ASSERT_GT(plan.entries.size(), 38u);
    for (int k = 0; k < 10; ++k) {
        const HeroFrame frame = frameOf(plan.entries[static_cast<std::size_t>(k)]);
        EXPECT_EQ(frame.phase, "入场");
        // Opacity rises in ten steps of 1/9 from 0 to 1.
        EXPECT_FLOAT_EQ(frame.opacity, static_cast<float>(k / 9.0));
        // A width of -1 draws the entrance mirrored, facing left.
        EXPECT_EQ(frame.scale.width, -1);
    }
    // The loop begins after the ten one-tick entrance entries: 10/24 s.
    EXPECT_NEAR(plan.loop.lowerBound, 10.0 / 24, 1e-9);
    // Twenty-eight ticks lie between the loop's end and the end of the plan.
    EXPECT_NEAR(plan.duration - plan.loop.upperBound, 28.0 / 24, 1e-9);
    EXPECT_EQ(frameOf(plan.entries.back()).phase, "收场");
    // The exit ends fully transparent.
    EXPECT_EQ(frameOf(plan.entries.back()).opacity, 0);
    playEveryTick(plan, *hero);
}

TEST_F(ShiyueStory, firstActHoldsAndLooks)
{
    // Act 701 after the entrance: stand 2, look 12 -> 9, step into the act
    // pose 2, hold 12 -> 9, hold 15 -> 11 (no step after a hold), gesture 16.
    const std::vector<std::tuple<std::string, int, int>> expected {{"701_walk", 0, 2}, {"701_walk", 7, 9},
        {"701_act", 0, 2}, {"701_act", 1, 9}, {"701_act", 2, 11}, {"701_act", 2, 16}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Counted from the entry after the ten entrance entries.
        const auto& entry = plan.entries[10 + i];
        const HeroFrame frame = frameOf(entry);
        EXPECT_EQ(frame.phase, "够不着的月亮");
        EXPECT_EQ(frame.clip, std::get<0>(expected[i])) << i;
        EXPECT_EQ(frame.frame, std::get<1>(expected[i])) << i;
        // Ticks 9 and 11 are scaledTicks of 12 and 15 from the table above; the 2-tick steps and
        // the 16-tick gesture play as written.
        EXPECT_EQ(ticksOf(entry), std::get<2>(expected[i])) << i;
    }
}

TEST_F(ShiyueStory, moviesLanternAndMoves)
{
    // Slot 3 holds the ink pond.
    const Rect pond = geometry.rects[3];
    const auto climb = std::find_if(
        plan.entries.begin(), plan.entries.end(), [](const auto& e) { return frameOf(e).clip == "708_climb"; });
    ASSERT_NE(climb, plan.entries.end());
    EXPECT_EQ(ticksOf(*climb), 73);
    // The climb starts at the pond's horizontal centre, 0.64 of its height below maxY.
    EXPECT_NEAR(climb->phase.evaluate(0).position.x, pond.minX() + 0.5 * pond.width(), 1e-9);
    EXPECT_NEAR(climb->phase.evaluate(0).position.y, pond.maxY() - 0.64 * pond.height(), 1e-9);
    EXPECT_EQ(frameOf(*climb).occlusion, (std::map<std::int64_t, std::string> {{708, "ink-rim"}}));
    // Act 708 starts straight from the float (the hero turns right first):
    // no standing frame of its own.
    EXPECT_EQ(frameOf(*(climb - 1)).clip, "708_float");
    EXPECT_EQ(frameOf(*(climb - 2)).phase, "探出墨池");

    const auto grasp = std::find_if(
        plan.entries.begin(), plan.entries.end(), [](const auto& e) { return frameOf(e).clip == "707_grasp"; });
    ASSERT_NE(grasp, plan.entries.end());
    // The grasp movie lasts 29 ticks, has no occlusion, and starts exactly where the previous
    // entry ended.
    EXPECT_EQ(ticksOf(*grasp), 29);
    EXPECT_TRUE(frameOf(*grasp).occlusion.empty());
    EXPECT_EQ(grasp->phase.evaluate(0).position, frameOf(*(grasp - 1)).position);

    // The lantern puts the registration's contact on 0.696668 of the width.
    const Rect carp = geometry.rects[7];
    const auto lantern = std::find_if(plan.entries.begin(), plan.entries.end(),
        [](const auto& e) { return frameOf(e).clip == "706_act" && frameOf(e).frame == 4; });
    ASSERT_NE(lantern, plan.entries.end());
    const HeroFrame held = frameOf(*lantern);
    EXPECT_EQ(ticksOf(*lantern), 18);
    const double size = geometry.characterSize();
    // The contact sits 0.62 across the sprite, so 0.12 of the character size, mirrored by
    // scale.width, separates it from position; it must land 0.696668 across slot 7.
    EXPECT_NEAR(held.position.x + held.scale.width * size * (0.62 - 0.5), carp.minX() + 0.696668 * carp.width(), 1e-9);
    // The hero stands 0.68 of the slot's height below maxY.
    EXPECT_NEAR(held.position.y, carp.maxY() - 0.68 * carp.height(), 1e-9);

    // The moves between the pictures, in order.
    const std::vector<std::string> moves {"落进镜里的画", "落进倒置的雨巷", "沉进月影", "落在浮叶上", "被灯笼提起",
        "探出墨池", "回到起点"};
    // Each search starts from the previous match, so the titles must occur in this order.
    auto from = plan.entries.begin();
    for (const std::string& title : moves) {
        from = std::find_if(from, plan.entries.end(), [&](const auto& e) { return frameOf(e).phase == title; });
        EXPECT_NE(from, plan.entries.end()) << title;
    }
    EXPECT_EQ(frameOf(*titled(plan.entries, "落进镜里的画").front()).occlusion.at(703), "mirror-lip");
    EXPECT_EQ(frameOf(*titled(plan.entries, "沉进月影").front()).occlusion.at(704), "puddle-lip");
    EXPECT_EQ(frameOf(*titled(plan.entries, "被灯笼提起").front()).occlusion.at(708), "ink-rim");

    // The way back from the centre: up to slot 1, left to slot 0, and the
    // walk home leaves the hero facing left as after the entrance.
    EXPECT_EQ(plan.returnPath, (std::vector<int> {4, 1, 0}));
    EXPECT_TRUE(titled(plan.entries, "转身望月").empty());
    const Rect home = geometry.rects[0];
    const auto settled = titled(plan.entries, "站稳");
    // The last settling frame stands in slot 0, 0.42 across its width and 0.735 of its height
    // below maxY.
    EXPECT_EQ(frameOf(*settled.back()).position, (Point {home.minX() + 0.42 * home.width(), home.maxY() - 0.735 * home.height()}));
}

TEST(ShiyueRound, exchangedScenesLeaveByCrossings)
{
    // 703 and 704 moved where no fall leads on: they are left by crossings,
    // and the round still plays through.
    const auto hero = shiyueHero().build();
    // A side of 120 and an exchanged scene order.
    const RoundPlan plan = buildRoundPlan(ShiyueChoreography(hero),
        shiyueCast({707, 701, 705, 708, 709, 702, 703, 706, 704}), gridGeometry(3, 3, 120, 0), hero);
    ASSERT_FALSE(plan.entries.empty());
    // The lantern raise still occurs.
    EXPECT_FALSE(titled(plan.entries, "举起灯笼").empty());
    // Neither the mirror fall nor the sink into the moon's reflection appears.
    EXPECT_TRUE(titled(plan.entries, "落进镜里的画").empty());
    EXPECT_TRUE(titled(plan.entries, "沉进月影").empty());
    playEveryTick(plan, *hero);
}

} // namespace
} // namespace pellowmar
