/*
 * Tests the geometry and motion pieces that choreographies build on. These cover StageGeometry
 * return paths, neighbours, edges and slot positions, and the snake route. They also cover Beat
 * frame indices and evaluation, ChoreoTrajectory hops, arc-length sampling and hero frames, and
 * swappedStoryPairs. The stages come from the fixtures' gridGeometry, with 164-point slots and
 * 16-point gaps.
 */
#include "performance/beat.h"
#include "performance/choreo-trajectory.h"
#include "performance/stage-geometry.h"
#include "performance/story-pairs.h"
#include "tests/performance/fixtures.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pellowmar {
namespace {

using test::gridGeometry;

// The expected path includes both the start slot and the end slot.
struct ReturnCase {
    int rows;
    int columns;
    int from;
    int to;
    std::vector<int> path;
};

void PrintTo(const ReturnCase& c, std::ostream* os)
{
    *os << c.rows << 'x' << c.columns << " from " << c.from << " to " << c.to;
}

class ReturnPathTest : public ::testing::TestWithParam<ReturnCase> { };

TEST_P(ReturnPathTest, FewestMovesThenTurnsThenHorizontalArrival)
{
    const ReturnCase& c = GetParam();
    EXPECT_EQ(gridGeometry(c.rows, c.columns).returnPath(c.from, c.to), c.path);
}

INSTANTIATE_TEST_SUITE_P(DefaultGrids, ReturnPathTest,
    ::testing::Values(ReturnCase {3, 3, 8, 0, {8, 5, 2, 1, 0}}, ReturnCase {1, 4, 3, 0, {3, 2, 1, 0}},
        ReturnCase {2, 2, 2, 0, {2, 0}}, ReturnCase {2, 3, 3, 0, {3, 0}}, ReturnCase {3, 2, 5, 0, {5, 3, 1, 0}},
        ReturnCase {4, 2, 6, 0, {6, 4, 2, 0}}, ReturnCase {3, 3, 4, 4, {4}}, ReturnCase {1, 1, 0, 0, {0}},
        ReturnCase {2, 2, 3, 7, {3}}),
    test::NamedByContent());

TEST(StageGeometryTest, NeighboursEdgesAndSnakeFollowTheOrderAndRectangles)
{
    StageGeometry geometry = gridGeometry(2, 3);
    EXPECT_EQ(snakeRoute(geometry), (std::vector<int> {0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(geometry.neighbours(4), (std::vector<int> {1, 3, 5}));
    EXPECT_EQ(geometry.neighbours(0), (std::vector<int> {3, 1}));
    EXPECT_EQ(geometry.edge(0, 1), FlightEdge::right);
    EXPECT_EQ(geometry.edge(1, 0), FlightEdge::left);
    EXPECT_EQ(geometry.edge(3, 0), FlightEdge::top); // row 0 is at the top: y grows upwards
    EXPECT_EQ(geometry.edge(0, 3), FlightEdge::bottom);
    // 0.58 × 164 = 95.12, the character size the free-route test assumes.
    EXPECT_DOUBLE_EQ(geometry.characterSize(), 0.58 * 164);

    // A permuted order moves slots in the grid; the direction still comes from the rectangles.
    geometry.order = {2, 1, 0, 3, 4, 5};
    EXPECT_EQ(snakeRoute(geometry), (std::vector<int> {2, 1, 0, 5, 4, 3}));
    // With the permuted order, slot 0 now sits in row 0, column 2.
    EXPECT_EQ(geometry.position(0), (StageGeometry::GridPosition {0, 2}));
    EXPECT_EQ(geometry.position(9), std::nullopt);

    // Equal horizontal and vertical distances count as vertical.
    StageGeometry diagonal;
    diagonal.grid = {1, 2};
    // Both offsets are 20, so this is the tie case.
    diagonal.rects = {{0, 0, 10, 10}, {20, 20, 10, 10}};
    diagonal.order = {0, 1};
    EXPECT_EQ(diagonal.edge(0, 1), FlightEdge::top);
    EXPECT_EQ(diagonal.edge(1, 0), FlightEdge::bottom);
    EXPECT_EQ(rawValue(FlightEdge::left), "左");
}

TEST(BeatTest, FrameIndicesOfSequencesAndLoops)
{
    Beat sequence;
    sequence.duration = 1.0;
    sequence.frames = Beat::Sequence {{7, 3, 9, 4}};
    // Four indices over 1 s give each 0.25 s. A time past the duration, such as 3.0, holds the
    // last index.
    const std::pair<double, int> expected[] {{0, 7}, {0.2499, 7}, {0.25, 3}, {0.5, 9}, {0.75, 4}, {3.0, 4}};
    for (const auto& [time, frame] : expected)
        EXPECT_EQ(sequence.frameIndex(10, time), frame) << time;

    Beat loop;
    loop.frames = Beat::Loop {12};
    // The numbers fit 12 frames per second wrapped over 5 frames. At 1.0 s that is 12 frames, and
    // 12 mod 5 = 2. At 0.49 s it is 5.88, floored to 5, and 5 mod 5 = 0.
    EXPECT_EQ(loop.frameIndex(5, 1.0), 2);
    EXPECT_EQ(loop.frameIndex(5, 0.49), 0);
}

TEST(BeatTest, EaseOutArcPeaksHalfwayAlongTheEasedProgress)
{
    Beat beat;
    beat.duration = 1.0;
    beat.clip = "walk";
    beat.ease = Beat::Ease::easeOut;
    beat.arc = 0.5;
    beat.facing = -1;
    beat.turn = {0, 90};
    // (1 - u)² = 0.5, so the ease-out 1 - (1 - u)² is 0.5 at u ≈ 0.293.
    const double u = 1 - std::sqrt(0.5); // eased progress 0.5
    const HeroFrame frame = beat.evaluate(u, 4, nullptr, "hop", {0, 0}, {200, 100}, 100, 58);
    EXPECT_NEAR(frame.position.x, 100, 1e-9);
    EXPECT_NEAR(frame.position.y, 50 + 50, 1e-9); // halfway up the line plus the arc's 50 points
    // Halfway through a 0 to 90 degree turn is 45 degrees, with the sign reversed because facing
    // is -1.
    EXPECT_NEAR(frame.angle, -std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(frame.scale, (Size {-1, 1}));
    EXPECT_EQ(frame.phase, "hop");
    EXPECT_NEAR(u, 0.29, 0.01);
}

TEST(BeatTest, CentredBeatTurnsAboutTheFrameCentre)
{
    auto hero = test::FakeHeroBuilder().clip("spin", 4).build(); // anchor y 0.9, display scale 1.2
    Beat beat;
    beat.duration = 1.0;
    beat.clip = "spin";
    beat.centred = true;
    beat.hop = 0.1;
    const HeroFrame frame = beat.evaluate(0.1, 4, hero.get(), "spin", {10, 20}, {10, 20}, 100, 50);
    // 50 × 0.4 × 1.2 = 24 points, from the anchor down to the frame centre.
    const double r = 50 * (0.9 - 0.5) * 1.2;
    // sin(0.5π) = 1, so the bounce is 10 points and the expected y is 20 + 10 - 24 = 6.
    const double bounce = std::abs(std::sin(5 * std::numbers::pi * 0.1)) * 100 * 0.1;
    EXPECT_NEAR(frame.position.x, 10, 1e-9);
    EXPECT_NEAR(frame.position.y, 20 + bounce - r, 1e-9);
}

TEST(TrajectoryTest, HopIsAParabolaOverItsChord)
{
    const double h = 30;
    const double T = 0.8;
    const ChoreoKinematics middle = ChoreoTrajectory::hop(T / 2, T, {10, 20}, {100, -40}, h);
    // The second point acts as an offset: 10 + 100/2 = 60 and 20 - 40/2 = 0, with the height h
    // added at the middle.
    EXPECT_NEAR(middle.position.x, 60, 1e-9);
    EXPECT_NEAR(middle.position.y, 20 - 20 + h, 1e-9);
    EXPECT_NEAR(middle.velocity.y, -40 / T, 1e-9);
    for (double t : {0.0, 0.3, 0.8, 1.2})
        EXPECT_NEAR(ChoreoTrajectory::hop(t, T, {10, 20}, {100, -40}, h).acceleration.y, -8 * h / (T * T), 1e-9);
}

TEST(TrajectoryTest, ArcLengthSamplingFindsPointsOnStraightAndCurvedPaths)
{
    // A straight line with a two-entry table: sampled by the table alone.
    int calls = 0;
    ChoreoPath line;
    line.at = [&calls](double u) {
        ++calls;
        return ChoreoKinematics {{100 * u, 0}, {100, 0}, {0, 0}};
    };
    line.arcLengths = {0, 100};
    // The line is 100 long, so a distance of 25 is a quarter of the way along it.
    const ChoreoPathSample onLine = ChoreoTrajectory::sample(line, 25, 100);
    EXPECT_NEAR(onLine.position.x, 25, 1e-12);
    EXPECT_EQ(onLine.tangent, (Point {1, 0}));
    EXPECT_EQ(calls, 1) << "a two-entry table needs no Newton steps";
    // A distance beyond the total length stops at the end of the path.
    EXPECT_NEAR(ChoreoTrajectory::sample(line, 250, 100).position.x, 100, 1e-12);

    // A quarter circle of radius 50, turning left, parametrised unevenly.
    ChoreoPath arc;
    const double R = 50;
    arc.at = [R](double u) {
        const double a = std::numbers::pi / 2 * u * u;
        const double da = std::numbers::pi * u;
        const double dda = std::numbers::pi;
        return ChoreoKinematics {{R * std::cos(a), R * std::sin(a)}, {-R * std::sin(a) * da, R * std::cos(a) * da},
            {-R * (std::cos(a) * da * da + std::sin(a) * dda), R * (-std::sin(a) * da * da + std::cos(a) * dda)}};
    };
    for (int i = 0; i <= 16; ++i) {
        const double u = i / 16.0;
        // The angle is π/2 × u², so the arc length is R times that angle. The table therefore
        // holds exact lengths at uneven steps of u.
        arc.arcLengths.push_back(R * std::numbers::pi / 2 * u * u);
    }
    const double total = arc.arcLengths.back();
    const ChoreoPathSample half = ChoreoTrajectory::sample(arc, total / 2, total);
    EXPECT_NEAR(half.position.x, R * std::cos(std::numbers::pi / 4), 1e-6);
    EXPECT_NEAR(half.position.y, R * std::sin(std::numbers::pi / 4), 1e-6);
    // A circle of radius 50 has curvature 0.02 everywhere.
    EXPECT_NEAR(half.curvature, 1 / R, 1e-9);
    EXPECT_NEAR(std::hypot(half.tangent.x, half.tangent.y), 1, 1e-12);
}

TEST(TrajectoryTest, HeroFrameLimitsTimeAndAppliesTheAdjustment)
{
    ChoreoTrajectory trajectory;
    trajectory.duration = 1;
    trajectory.evaluator = [](double t) { return ChoreoTrajectory::hop(t, 1, {0, 0}, {10, 0}, 5); };
    // Time 2.0 is past the duration 1. The checks expect the end point, frame 10 and clip time 1,
    // and the adjustment sees t = 1, giving opacity 0.5.
    const HeroFrame frame = ChoreoTrajectory::heroFrame(
        2.0, trajectory, "jump", "leap", [](double t) { return static_cast<int>(t * 10); }, true,
        [](HeroFrame& f, double t) { f.opacity = static_cast<float>(t / 2); });
    EXPECT_EQ(frame.position, (Point {10, 0}));
    EXPECT_EQ(frame.frame, 10);
    EXPECT_DOUBLE_EQ(frame.clipTime, 1);
    EXPECT_TRUE(frame.clipToSlot);
    EXPECT_FLOAT_EQ(frame.opacity, 0.5f);
}

TEST(StoryPairsTest, ExchangedPairsAreFoundByTheirFirstTwoPositions)
{
    const std::vector<std::int64_t> story {1, 2, 3, 4, 5, 6};
    const std::vector<std::vector<std::int64_t>> pairs {{1, 2}, {3, 4, 5}, {0}, {4, 9}};
    // The pair {0} and the pair {4, 9}, whose 9 is not in the story, are never reported.
    EXPECT_EQ(swappedStoryPairs(story, story, pairs), (std::set<int> {}));
    EXPECT_EQ(swappedStoryPairs(story, {1, 3, 2, 4, 5, 6}, pairs), (std::set<int> {0}));
    // Pair 1 is reported because its first two values, 3 and 4, are exchanged. Its third value, 5,
    // is not checked.
    EXPECT_EQ(swappedStoryPairs(story, {1, 3, 2, 5, 4, 6}, pairs), (std::set<int> {0, 1}));
    // A reordered story of a different length reports no pairs.
    EXPECT_EQ(swappedStoryPairs(story, {1, 3, 2, 5, 4}, pairs), (std::set<int> {}));
}

} // namespace
} // namespace pellowmar
