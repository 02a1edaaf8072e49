/*
 * Plans free-route rounds from the fixture documents on small grids. The checks cover round
 * timing, facing turns, jump arcs, outfit switches mid-jump, climbs, and how broken or negative
 * values are handled. plan() decodes and validates a document, uses the fixture hero or a
 * customised builder, checks that the performer's choreography is a FreeRouteChoreography, and
 * builds a RoundPlan. shownAs then picks out the plan entries whose frame carries a given phase
 * title. Expected positions come from the fixture geometry: 164-point slots, 16-point gaps, and
 * the document's contact point at 0.5 and 0.8 of a slot.
 */
#include "performance/document-performer.h"
#include "base/json.h"
#include "performance/free-route-choreography.h"
#include "tests/performance/fixtures.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// That is 95.12 points, the same value StageGeometry::characterSize gives for these slots.
constexpr double size = 0.58 * 164; // the fixtures' slots are 164-point squares
// About 4.756 points, matching the airLift 0.05 that freeRouteHero sets on wave and hop frames.
constexpr double lift = 0.05 * size; // wave and hop frames are lifted by 0.05 character sizes

struct Shown {
    double start;
    MotionPhase phase;
    HeroFrame frame;
};

// Each entry must show the same frame at its start and at its end, so every entry is one held
// tick. The results keep plan order: across[3] is the fourth tick of that jump.
std::vector<Shown> shownAs(const RoundPlan& plan, const std::string& title)
{
    std::vector<Shown> result;
    for (const auto& entry : plan.entries) {
        HeroFrame frame = entry.phase.evaluate(0);
        EXPECT_EQ(frame, entry.phase.evaluate(entry.phase.duration)) << "a held phase shows one frame";
        if (frame.phase == title)
            result.push_back({entry.start, entry.phase, std::move(frame)});
    }
    return result;
}

// Takes the slot's midpoint in x. In y it goes 0.8 of the height down from the top, because y
// grows upwards. For slot 0 of a 1 × 3 grid this gives (82, 32.8), matching "contact" {0.5, 0.8}
// in freeRouteJson.
Point contact(const StageGeometry& geometry, int slot)
{
    const Rect& r = geometry.rects[static_cast<std::size_t>(slot)];
    return {r.minX() + 0.5 * r.width(), r.maxY() - 0.8 * r.height()};
}

RoundPlan plan(int rows, int columns, const Json& json, test::FakeHeroBuilder* custom = nullptr)
{
    const auto document = test::decoded(json);
    document->validate();
    // A custom builder is copied, not changed. Its document is then replaced by the one decoded
    // from `json`.
    test::FakeHeroBuilder builder = custom ? *custom : test::freeRouteHero(document);
    builder.document(document);
    const auto hero = builder.build();
    EXPECT_TRUE(documentSupportsSprite("mira", *hero));
    const auto choreography = documentMakeChoreography("mira", hero);
    EXPECT_TRUE(dynamic_cast<const FreeRouteChoreography*>(choreography.get()));
    // The plan uses the default 164/16 geometry, the same one each test rebuilds for its
    // expectations.
    return buildRoundPlan(*choreography, test::gridCast(rows, columns), test::gridGeometry(rows, columns), hero);
}

struct GridCase {
    int rows;
    int columns;
    std::vector<int> returnPath;
    int moveTicks; // transitions and the way back, turn back included
};

// Names each case by its grid, for example "2x2".
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.rows << 'x' << c.columns; }

class FreeRoutePlanTest : public ::testing::TestWithParam<GridCase> { };

// Entrance 12 ticks (fade 3, crouch 2, air 5, landing 2); each act 29 ticks
// (lead 4, forward 12, return 10, settle 3); exit 8 ticks (hold 6, fade 2).
// Moves: across 10 ticks (+3 with a face), down 9, climb 11, turn back 3.
TEST_P(FreeRoutePlanTest, PlanAtStartLoopStartAndEnd)
{
    const GridCase& c = GetParam();
    const StageGeometry geometry = test::gridGeometry(c.rows, c.columns);
    const RoundPlan p = plan(c.rows, c.columns, test::freeRouteJson());
    const int cells = c.rows * c.columns;
    EXPECT_EQ(p.returnPath, c.returnPath);
    // The loop starts after the 12 entrance ticks, at 24 fps, which is 0.5 s.
    EXPECT_DOUBLE_EQ(p.loop.lowerBound, 12.0 / 24);
    // For 2 × 2: 12 + 29 × 4 + 46 = 174 ticks, so the loop ends at 7.25 s. The exit then adds 8
    // more ticks.
    EXPECT_NEAR(p.loop.upperBound, (12.0 + 29 * cells + c.moveTicks) / 24, 1e-9);
    EXPECT_NEAR(p.duration, p.loop.upperBound + 8.0 / 24, 1e-9);

    const Rect& first = geometry.rects[0];
    const RoundPlan::Moment start = p.frame(0);
    EXPECT_EQ(start.frame.phase, "enter");
    EXPECT_EQ(start.frame.clip, "red_hop");
    EXPECT_EQ(start.frame.opacity, 0);
    // 82 is half of 164, so x is the centre of slot 0. y lies half a slot above the top, which
    // fits "from" {0.5, -0.5} measured downward like the contact point. The lift applies because
    // the entrance uses red_hop.
    EXPECT_EQ(start.frame.position, (Point {first.minX() + 82, first.maxY() + 82 + lift}));
    EXPECT_EQ(start.phase.kind, MotionPhase::Kind::brake);

    const RoundPlan::Moment loop = p.frame(p.loop.lowerBound);
    EXPECT_EQ(loop.frame.phase, "lead");
    EXPECT_EQ(loop.frame.clip, "red_wave");
    EXPECT_EQ(loop.frame.frame, 0);
    EXPECT_EQ(loop.frame.scale, (Size {1, 1}));
    // The loop opens on the first wave frame, standing on slot 0's contact point and lifted like
    // every wave frame.
    EXPECT_EQ(loop.frame.position, (contact(geometry, 0) + Point {0, lift}));
    EXPECT_EQ(loop.phase.kind, MotionPhase::Kind::perform);

    const RoundPlan::Moment end = p.frame(p.duration);
    EXPECT_EQ(end.frame.phase, "fade");
    EXPECT_EQ(end.frame.opacity, 0);
    EXPECT_EQ(end.frame.scale, (Size {1, 1})) << "the hero leaves facing as it entered";
    EXPECT_EQ(end.phase.slot, 0);
    // Half a tick into the 2-tick fade the frame is still fully opaque. Only the frame at the very
    // end shows opacity 0.
    const RoundPlan::Moment opaque = p.frame(p.duration - 1.5 / 24);
    EXPECT_EQ(opaque.frame.phase, "fade");
    EXPECT_EQ(opaque.frame.opacity, 1);
}

INSTANTIATE_TEST_SUITE_P(Grids, FreeRoutePlanTest,
    ::testing::Values(GridCase {1, 1, {0}, 0},
        // right, right; back: left (with a face), left, turn back
        GridCase {1, 3, {2, 1, 0}, 10 + 10 + 13 + 10 + 3},
        // snake 0, 1, 3, 2: right, down, left (face); back: climb 2 to 0, turn back
        GridCase {2, 2, {2, 0}, 10 + 9 + 13 + 11 + 3},
        // snake 0 1 2 5 4 3 6 7 8: right, right, down, left (face), left, down, right (face), right;
        // back: climb, climb, left (face), left, turn back
        GridCase {3, 3, {8, 5, 2, 1, 0}, 10 + 10 + 9 + 13 + 10 + 9 + 13 + 10 + 11 + 11 + 13 + 10 + 3}),
    test::NamedByContent());

TEST(FreeRouteChoreographyTest, FacingTurnsOnlyWhenTheDirectionChanges)
{
    // On one row the snake only moves right. The single face comes at slot 2, when the return
    // first heads left.
    const RoundPlan p = plan(1, 3, test::freeRouteJson());
    const auto faces = shownAs(p, "face");
    ASSERT_EQ(faces.size(), 1u) << "the snake already faces right";
    EXPECT_EQ(faces[0].frame.scale.width, -1);
    EXPECT_EQ(faces[0].phase.slot, 2);
    EXPECT_EQ(faces[0].phase.kind, MotionPhase::Kind::launch);
    const auto turns = shownAs(p, "turn");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].frame.scale.width, 1);
    EXPECT_EQ(turns[0].phase.slot, 0);
    // The turn back is the last step of the loop, so it ends exactly at the loop's upper bound.
    EXPECT_NEAR(turns[0].start + turns[0].phase.duration, p.loop.upperBound, 1e-9);
}

TEST(FreeRouteChoreographyTest, JumpsFollowTheirArcsAndSwitchOutfitInsideTheTarget)
{
    // Slot 1 wears blue: the jump frames switch clip once the body is inside it.
    const RoundPlan p = plan(1, 3, test::freeRouteJson({"mira/s1"}));
    const StageGeometry geometry = test::gridGeometry(1, 3);
    const auto across = shownAs(p, "across");
    ASSERT_GE(across.size(), 6u);
    const Point a = contact(geometry, 0);
    const Point b = contact(geometry, 1);
    // 4 × 0.25 × 164 = 164, so arc × k(1 - k) peaks at 41 points, a quarter of a slot side,
    // halfway across.
    const double arc = 4 * 0.25 * 164;
    std::vector<std::string> clips;
    for (int i = 0; i < 6; ++i) {
        // The six shown ticks run k from 0 to 1. With a.x = 82 and b.x = 262, x = 82 + 180k, so k
        // = 0.4 gives 154 and k = 0.6 gives 190.
        const double k = i / 5.0;
        const HeroFrame& f = across[static_cast<std::size_t>(i)].frame;
        EXPECT_NEAR(f.position.x, a.x + (b.x - a.x) * k, 1e-9);
        EXPECT_NEAR(f.position.y, a.y + arc * k * (1 - k) + lift, 1e-9);
        // The three poses {1, 2, 3} are spread over 6 ticks, two ticks each.
        EXPECT_EQ(f.frame, (std::vector<int> {1, 1, 2, 2, 3, 3})[static_cast<std::size_t>(i)]);
        clips.push_back(f.clip);
    }
    // x crosses the gap between slots 0 and 1 (164 to 180) after k = 0.4.
    EXPECT_EQ(clips, (std::vector<std::string> {"red_hop", "red_hop", "red_hop", "blue_hop", "blue_hop", "blue_hop"}));
    // The entry's slot changes at the same tick as the clip, once the body is inside slot 1.
    EXPECT_EQ(across[3].phase.slot, 1);
    EXPECT_EQ(across[2].phase.slot, 0);
}

TEST(FreeRouteChoreographyTest, DownwardJumpFallsQuadraticallyAndKeepsFacing)
{
    Json json = test::freeRouteJson();
    // On a 2 × 1 grid slot 1 lies straight below slot 0, so the only forward move is "down".
    const RoundPlan p = plan(2, 1, json);
    const StageGeometry geometry = test::gridGeometry(2, 1);
    const auto down = shownAs(p, "down");
    ASSERT_EQ(down.size(), 5u);
    const Point a = contact(geometry, 0);
    const Point b = contact(geometry, 1);
    const double k = 0.5;
    // At k = 0.5 the drop is k² = 0.25 of the way, plus 65.6 × 0.25 = 16.4 points of arc. A
    // vertical move keeps facing 1 and needs no face phase.
    EXPECT_NEAR(down[2].frame.position.y, a.y + (b.y - a.y) * k * k + 4 * 0.1 * 164 * k * (1 - k) + lift, 1e-9);
    EXPECT_EQ(down[2].frame.scale.width, 1);
    EXPECT_TRUE(shownAs(p, "face").empty());

    // A one-tick air shows the start point alone.
    json["freeRoute"]["moves"]["down"]["ticks"] = 1;
    const auto single = shownAs(plan(2, 1, json), "down");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].frame.position, (a + Point {0, lift}));
    // The one tick sits at the start point and shows 2, the first of the down poses {2, 3}.
    EXPECT_EQ(single[0].frame.frame, 2);
}

TEST(FreeRouteChoreographyTest, ClimbReachesHangsAndFinishesInTheUpperSlot)
{
    // On 2 × 2 the return climbs from slot 2 straight up to slot 0.
    const RoundPlan p = plan(2, 2, test::freeRouteJson());
    const StageGeometry geometry = test::gridGeometry(2, 2);
    const Point a = contact(geometry, 2);
    const double lip = geometry.rects[0].minY() + 0.1 * 164;
    // 95.12 × 1.2 × 0.7 ≈ 79.9 points, from the standard display scale 1.2 and anchor y 0.9, less
    // the climb grip of 0.2. The hero hangs that far below the lip.
    const double grip = size * 1.2 * (0.9 - 0.2);
    const double hang = lip - grip;

    const auto grab = shownAs(p, "grab");
    ASSERT_EQ(grab.size(), 1u);
    EXPECT_EQ(grab[0].frame.clip, "red_hop") << "a prepare step's own state names its clip";

    const auto reach = shownAs(p, "reach");
    ASSERT_EQ(reach.size(), 4u);
    std::vector<int> slots;
    for (int i = 1; i <= 4; ++i) {
        const double u = i / 4.0;
        const Shown& s = reach[static_cast<std::size_t>(i - 1)];
        // The reach eases out as 2u - u², reaching the hang height at u = 1. x stays on the lower
        // slot's contact line throughout.
        EXPECT_NEAR(s.frame.position.y, a.y + (hang - a.y) * (2 * u - u * u), 1e-9);
        EXPECT_EQ(s.frame.position.x, a.x);
        EXPECT_EQ(s.frame.clip, "red_climb");
        slots.push_back(s.phase.slot);
    }
    // The entry's slot becomes the upper slot halfway through the reach.
    EXPECT_EQ(slots, (std::vector<int> {2, 2, 0, 0}));

    const auto hangs = shownAs(p, "hang");
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_NEAR(hangs[0].frame.position.y, hang, 1e-9);
    EXPECT_EQ(hangs[0].phase.slot, 0);
    const auto finish = shownAs(p, "finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0].frame.position, contact(geometry, 0));
    EXPECT_TRUE(shownAs(p, "land").size() == 4u) << "entrance, right and left jumps land; the climb does not";
}

TEST(FreeRouteChoreographyTest, LipAtTheTopHangsByTheLowerOutfitsGrip)
{
    Json json = test::freeRouteJson({"mira/s2"});
    // With lip 1.0 the lip sits at the top edge of slot 0, because minY + 164 equals maxY.
    json["freeRoute"]["climb"]["lip"] = 1.0;
    auto document = test::decoded(json);
    test::FakeHeroBuilder builder = test::freeRouteHero(document);
    // Only blue_climb gets the 0.3 grip. Slot 2, where the climb starts, wears blue, while slot 0
    // stays red.
    for (auto& r : builder.hero().registrations["blue_climb"])
        r.grip = std::vector<double> {0.5, 0.3};
    const RoundPlan p = plan(2, 2, json, &builder);
    const StageGeometry geometry = test::gridGeometry(2, 2);
    const auto reach = shownAs(p, "reach");
    ASSERT_EQ(reach.size(), 4u);
    // The final reach height uses 0.3, so the hang follows the grip of the lower slot's outfit.
    EXPECT_NEAR(reach[3].frame.position.y, geometry.rects[0].maxY() - size * 1.2 * (0.9 - 0.3), 1e-9);
}

TEST(FreeRouteChoreographyTest, UnplayableDownloadsGiveAnEmptyPlan)
{
    // Each change breaks one thing: a 2 × 2 key with no outfit, a jump with no poses, a very large
    // fade, or a reach of the largest int64 tick count.
    const std::function<void(Json&)> breaks[] {
        [](Json& j) { j["freeRoute"]["outfits"].erase("mira/s1"); },
        [](Json& j) { j["freeRoute"]["moves"]["across"]["poses"] = Json::array(); },
        [](Json& j) { j["freeRoute"]["entrance"]["fadeTicks"] = 4'000'000'000'000LL; },
        [](Json& j) { j["freeRoute"]["climb"]["reach"]["ticks"] = std::numeric_limits<std::int64_t>::max(); },
    };
    for (const auto& mutate : breaks) {
        Json json = test::freeRouteJson();
        mutate(json);
        const RoundPlan p = plan(2, 2, json);
        // The dumped route in the failure message shows which change produced a non-empty plan.
        EXPECT_TRUE(p.entries.empty()) << json["freeRoute"].dump();
        EXPECT_EQ(p.duration, 0);
    }
}

TEST(FreeRouteChoreographyTest, NegativeTickCountsDoNotRunTheRoundBackwards)
{
    Json json = test::freeRouteJson();
    // One negative landing count and one hold far below any real duration, on the three-slot row.
    json["freeRoute"]["landing"][0]["ticks"] = -50;
    json["freeRoute"]["exit"]["holdTicks"] = -9'000'000'000'000'000'000LL;
    const RoundPlan p = plan(1, 3, json);
    ASSERT_FALSE(p.entries.empty());
    for (const auto& entry : p.entries)
        EXPECT_GE(entry.phase.duration, 0);
    EXPECT_LE(p.loop.lowerBound, p.loop.upperBound);
    // Durations stay non-negative and the loop bounds stay ordered within the round.
    EXPECT_LE(p.loop.upperBound, p.duration);
}

} // namespace
} // namespace pellowmar
