/*
 * Tests how documents drive a performance: tick rounding, opacity rules, resolving placements to
 * slot points, per-tick hero and actor frames, and whole round plans built by buildRoundPlan.
 * DocumentStageTest builds a 3×3 stage by hand with slot 4 moved to a known rectangle, so every
 * expected point can be worked out from that rectangle. The plan tests decode authored JSON from
 * the fixtures, build a fake hero that matches it, make the choreography for performer "mira" and
 * check the plan at its start, loop bounds and end.
 */
#include "performance/document-choreography.h"
#include "performance/document-performer.h"
#include "tests/performance/fixtures.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using Document = PerformanceDocument;

TEST(DocumentChoreographyTest, TicksFollowTheRoundingRule)
{
    // Ticks run at 24 per second, so 0.5 s gives tick 12. A time 1e-9 below 1/24 still counts as
    // tick 1, while 1e-6 below it gives 0, which shows a small tolerance at tick boundaries.
    // Negative input gives 0, and 1e300 saturates at the int64 maximum instead of overflowing.
    const std::pair<double, std::int64_t> cases[] {
        {0.5, 12}, {1.0 / 24 - 1e-9, 1}, {1.0 / 24 - 1e-6, 0}, {-0.3, 0}, {0, 0}, {1e300, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& [t, tick] : cases)
        EXPECT_EQ(DocumentChoreography::tick(t), tick) << t;
}

TEST(DocumentChoreographyTest, OpacityCasesDecideVisibility)
{
    test::FakeHeroBuilder builder;
    // Frame 2 keeps the standard registration, which has no ink bounds. The other three frames get
    // ink bounds, so the ink-based opacities can tell frame 2 apart.
    builder.clip("walk", 4, [](int frame) {
        SpriteRegistration r = test::FakeHeroBuilder::standard(frame);
        if (frame != 2)
            r.inkBounds = std::vector<double> {0.1, 0.1, 0.9, 0.9};
        return r;
    });
    const auto hero = builder.build();
    const Document::Opacity window {Document::Opacity::Window {2, 5, 1, false}};
    const Document::Opacity inkWindow {Document::Opacity::Window {2, 5, 1, true}};
    const Document::Opacity ink {Document::Opacity::Ink {}};
    // The plain window shows frames 1 and 3 and hides 0 and 4. The ink-checked window also hides
    // frame 2 because that frame has no ink. Ink opacity hides frame 9 because the 4-frame clip
    // has no registration for it.
    const std::tuple<Document::Opacity, std::int64_t, bool> cases[] {
        {window, 0, false}, {window, 1, true}, {window, 3, true}, {window, 4, false}, {inkWindow, 2, false},
        {inkWindow, 3, true}, {ink, 2, false}, {ink, 1, true}, {ink, 9, false},
        {Document::Opacity {Document::Opacity::Hidden {}}, 1, false},
        {Document::Opacity {Document::Opacity::Visible {}}, 9, true}};
    for (const auto& [opacity, frame, shown] : cases)
        EXPECT_EQ(DocumentChoreography::isVisible(opacity, frame, "walk", hero.get()), shown) << frame;
}

// The fixture uses a 12-frame walk clip whose frame 3 has a widget anchor of 0.9 in y, while every
// other frame has 0.5. Slot 4 sits at (100, 200) with side 160, so its centre is (180, 280).
class DocumentStageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        builder.clip("walk", 12, [](int frame) {
            SpriteRegistration r = test::FakeHeroBuilder::standard(frame);
            // The 0.4 raise on frame 3 moves the measured point up by 0.4 × 160 = 64, from y 280
            // to 216.
            r.widgetAnchor = std::vector<double> {0.5, frame == 3 ? 0.9 : 0.5};
            return r;
        });
        stage.composition = test::gridCast(3, 3);
        stage.geometry = test::gridGeometry(3, 3);
        stage.geometry.rects[4] = {100, 200, 160, 160};
        stage.size = 92.8; // slot side 160
        // With the route set to the identity, a route index n always resolves to slot n.
        stage.route = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        hero = builder.build();
        stage.hero = hero;
    }

    static Document::Placement placement(Document::SceneReference at, Document::Anchor anchor)
    {
        return {std::move(at), std::move(anchor)};
    }

    test::FakeHeroBuilder builder;
    std::shared_ptr<const SpriteHero> hero;
    RoundStage stage;
};

TEST_F(DocumentStageTest, PlacementsResolveToSlotPoints)
{
    const Document::SceneReference panel4 {Document::SceneReference::Index {4}};
    const Document::SceneReference key4 {Document::SceneReference::Scene {"mira/s4"}};
    const Document::Anchor center {Document::Anchor::Center {}};
    const Document::Anchor measured {Document::Anchor::Measured {}};
    const Document::Anchor frame3 {Document::Anchor::Frame {"walk", 3}};
    const auto point = [&](const Document::Placement& p, std::int64_t frame) {
        return DocumentChoreography::point(p, frame, "walk", stage, hero.get());
    };
    EXPECT_EQ(point(placement(panel4, center), 0), (Point {180, 280}));
    // In the grid cast the key "mira/s4" names slot 4, so it lands on the same point as index 4.
    EXPECT_EQ(point(placement(key4, center), 0), (Point {180, 280}));
    EXPECT_EQ(point(placement(panel4, measured), 3), (Point {180, 216}));
    EXPECT_EQ(point(placement(panel4, measured), 0), (Point {180, 280}));
    // A Frame anchor uses frame 3's registration even when the hero is on frame 0, which is why
    // the y is 216.
    EXPECT_EQ(point(placement(panel4, frame3), 0), (Point {180, 216}));
    // Nothing to resolve: a key the cast lacks, a position past the route, a frame without registration.
    EXPECT_EQ(point(placement({Document::SceneReference::Scene {"other/s0"}}, center), 0), std::nullopt);
    // The route has nine entries (0–8), so index 9 resolves to nothing.
    EXPECT_EQ(point(placement({Document::SceneReference::Index {9}}, center), 0), std::nullopt);
    // The clip's frames run 0–11, so frame 12 has no registration to measure.
    EXPECT_EQ(point(placement(panel4, measured), 12), std::nullopt);
}

TEST_F(DocumentStageTest, HeroFramesShowHideAndStandAtTheirPlacement)
{
    Document::Phase phase;
    phase.ticks = 12;
    phase.index = 4;
    phase.title = "jump";
    phase.clip = "walk";
    phase.pose = {Document::Pose::Clamp {12, 0}};
    phase.position = placement({Document::SceneReference::Index {4}}, {Document::Anchor::Center {}});
    phase.opacity = {Document::Opacity::Window {0, 6, 0, false}};
    phase.clipToSlot = true;

    // At 0.1 s the tick is 2 (0.1 × 24 = 2.4, rounded down). Within the 12-frame clamp that is
    // frame 2, which lies inside the opacity window, so the hero is shown.
    const HeroFrame shown = DocumentChoreography::heroFrame(phase, stage, hero.get(), 0.1);
    EXPECT_EQ(shown.frame, 2);
    EXPECT_EQ(shown.opacity, 1);
    EXPECT_EQ(shown.position, (Point {180, 280}));
    EXPECT_EQ(shown.scale, (Size {1, 1}));
    EXPECT_TRUE(shown.clipToSlot);
    EXPECT_EQ(shown.phase, "jump");

    // At 0.5 s the tick is 12, and the clamp holds it at the last frame, 11. The window hides that
    // frame.
    const HeroFrame atEnd = DocumentChoreography::heroFrame(phase, stage, hero.get(), 0.5);
    EXPECT_EQ(atEnd.frame, 11);
    EXPECT_EQ(atEnd.opacity, 0);
    EXPECT_EQ(atEnd.position, (Point {180, 280})) << "hidden without a hidden position stays at its position";

    // Once a hidden position is set, the hidden hero is placed at slot 0 instead of slot 4.
    phase.hiddenPosition = placement({Document::SceneReference::Index {0}}, {Document::Anchor::Center {}});
    // `center` is the centre of a square of the slot side (160) in the slot's top-left corner.
    const Rect& first = stage.geometry.rects[0];
    EXPECT_EQ(DocumentChoreography::heroFrame(phase, stage, hero.get(), 0.5).position,
        (Point {first.minX() + 80, first.maxY() - 80}));

    // A scene key the cast does not show: the hero is left out of the frame (transparent).
    phase.position = placement({Document::SceneReference::Scene {"other/s9"}}, {Document::Anchor::Center {}});
    const HeroFrame lost = DocumentChoreography::heroFrame(phase, stage, hero.get(), 0.1);
    EXPECT_EQ(lost.opacity, 0);
    // When the position cannot be resolved, the expected position stays at slot 4's centre while
    // the opacity drops to 0.
    EXPECT_EQ(lost.position, (Point {180, 280}));
}

// In the grid cast, scene key mira/sN carries scene id 101+N; the expected ids 105, 103 and 104 in
// this file all follow that rule. At 0.1 s (tick 2) the loop gives frame 3, so the measured anchor
// raises the point to y 216.
TEST_F(DocumentStageTest, ActorTiedToASceneKeyCarriesThatCellsSceneId)
{
    Document::Actor actor;
    actor.id = "cat";
    actor.clip = "walk";
    actor.scene = {Document::SceneReference::Scene {"mira/s4"}};
    actor.pose = {Document::Pose::Loop {4, 1}};
    actor.position = placement({Document::SceneReference::Scene {"mira/s4"}}, {Document::Anchor::Measured {}});
    actor.opacity = {Document::Opacity::Visible {}};
    actor.visibleWithoutHero = true;
    ASSERT_EQ(DocumentChoreography::slot(actor.scene, stage), 4);
    const SupportingActor frame = DocumentChoreography::actorFrame(actor, stage.composition.scenes[4], stage, hero.get(), 0.1);
    EXPECT_EQ(frame.scene, 105);
    EXPECT_EQ(frame.frame, 3);
    EXPECT_EQ(frame.position, (Point {180, 216}));
    EXPECT_EQ(frame.opacity, 1);
    EXPECT_TRUE(frame.visibleWithoutHero);
}

struct GridCase {
    int rows;
    int columns;
};

// Lets gtest print a grid case as "rows x columns" in its failure messages.
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.rows << 'x' << c.columns; }

class DocumentPlanTest : public ::testing::TestWithParam<GridCase> { };

TEST_P(DocumentPlanTest, PlanAtStartLoopStartAndEnd)
{
    const auto [rows, columns] = GetParam();
    // Worked example for a 2×2 grid: 8 + 12·4 + 6·3 + 10 = 84 ticks, so the loop ends at 3.5 s and
    // the whole plan lasts 88/24 s.
    const int cells = rows * columns;
    const auto document = test::decoded(test::authoredJson(rows, columns));
    const auto hero = test::authoredHero(document).build();
    const auto choreography = documentMakeChoreography("mira", hero);
    const RoundPlan plan = buildRoundPlan(*choreography, test::gridCast(rows, columns), test::gridGeometry(rows, columns), hero);

    // entrance 8 ticks, acts 12 each, transitions 6 each, returning 10, exit 4
    const double loopEnd = (8.0 + 12 * cells + 6 * (cells - 1) + 10) / 24;
    EXPECT_DOUBLE_EQ(plan.loop.lowerBound, 8.0 / 24);
    EXPECT_NEAR(plan.loop.upperBound, loopEnd, 1e-12);
    EXPECT_NEAR(plan.duration, loopEnd + 4.0 / 24, 1e-12);

    const HeroFrame start = plan.frame(0).frame;
    EXPECT_EQ(start.phase, "enter");
    EXPECT_EQ(start.frame, 0);
    EXPECT_EQ(start.position, test::gridGeometry(rows, columns).rects[0].centre());

    const RoundPlan::Moment loop = plan.frame(plan.loop.lowerBound);
    EXPECT_EQ(loop.frame.phase, "act 0");
    EXPECT_EQ(loop.phase.kind, MotionPhase::Kind::perform);
    EXPECT_EQ(loop.frame.frame, 0);

    // Stepping back 10 ticks (the returning phase) plus 1e-6 lands on the final instant of the
    // last act. There the clip is on its last frame, 11, and the plan's slot is the last cell.
    const RoundPlan::Moment lastAct = plan.frame(plan.loop.upperBound - 10.0 / 24 - 1e-6);
    EXPECT_EQ(lastAct.frame.phase, "act " + std::to_string(cells - 1));
    EXPECT_EQ(lastAct.frame.frame, 11);
    EXPECT_EQ(lastAct.phase.slot, cells - 1);

    const HeroFrame end = plan.frame(plan.duration).frame;
    EXPECT_EQ(end.phase, "leave");
    EXPECT_EQ(end.frame, 4); // tick 4 of a clamp over 12 frames
    // Because the plain authored document declares no patches and no actors, nothing of either
    // kind appears even at the end.
    EXPECT_TRUE(end.patches.empty());
    EXPECT_TRUE(end.supportingActors.empty());
}

// NamedByContent turns each grid case into a readable test name.
INSTANTIATE_TEST_SUITE_P(Grids, DocumentPlanTest,
    ::testing::Values(GridCase {1, 1}, GridCase {1, 3}, GridCase {2, 2}, GridCase {3, 3}),
    test::NamedByContent());

TEST(DocumentChoreographyPlanTest, TracksOfTheDocumentJoinThePlan)
{
    Json json = test::authoredJson(2, 2);
    // The document requires the environment and props features, so that patches, actors and props
    // all become part of the plan.
    json["requires"] = {"core.document.environment@1", "core.props@1"};
    json["sprite"]["patches"] = true;
    json["sprite"]["supportingClips"] = {"cat"};
    json["sprite"]["clips"]["cat"] = 4;
    json["environment"] = {{{"patch", "door"}, {"states", {"open", "ajar"}}, {"fps", 12}}};
    json["props"] = {{{"id", "ball"}, {"scene", {{"scene", "mira/s3"}}}, {"image", "ball"}, {"width", 40}, {"front", true},
        {"keys", {{0, 10, 20, 1, 0, 0, 1, 1}, {24, 30, 20, 1, 0, 0, 1, 1}}}}};
    // Both actors start at tick 12, last 24 ticks and loop a 4-frame clip. They differ only in
    // their scene key, and "elsewhere/s1" is a key the cast does not contain.
    const auto actor = [](const std::string& id, const std::string& key) {
        return Json {{"id", id}, {"startTick", 12}, {"ticks", 24}, {"clip", "cat"}, {"scene", {{"scene", key}}},
            {"pose", {{"loop", 4}}}, {"position", {{"at", {{"index", 1}}}, {"anchor", "center"}}},
            {"opacity", "visible"}, {"visibleWithoutHero", true}};
    };
    json["actors"] = {actor("cat", "mira/s2"), actor("ghost", "elsewhere/s1")};
    const auto document = test::decoded(json);
    ASSERT_NO_THROW(document->validate());
    test::FakeHeroBuilder builder = test::authoredHero(document);
    // The sprite has to load the supporting clip, the door patch with both of its states and the
    // ball prop. Otherwise documentSupportsSprite would reject it, as the performer tests show.
    builder.clip("cat", 4).supporting("cat").patch("door", 101, {"open", "ajar"}).prop("ball");
    const auto hero = builder.build();
    ASSERT_TRUE(documentSupportsSprite("mira", *hero));

    const RoundPlan plan = buildRoundPlan(*documentMakeChoreography("mira", hero), test::gridCast(2, 2), test::gridGeometry(2, 2), hero);
    const double loop = plan.loop.lowerBound;
    // At time 0 the door patch is in "open", the first state the environment lists.
    EXPECT_EQ(plan.frame(0).frame.patches.at("door"), "open");
    // This samples one second (24 ticks) past the loop start, so both the actor window and the
    // prop keys are in effect.
    const HeroFrame inside = plan.frame(loop + 1.0).frame;
    ASSERT_EQ(inside.supportingActors.size(), 1u) << "the actor of a scene the cast lacks is left out";
    EXPECT_EQ(inside.supportingActors[0].scene, 103);
    EXPECT_EQ(inside.supportingActors[0].frame, 0); // tick 12 of a 4-frame loop
    ASSERT_EQ(inside.props.size(), 1u);
    EXPECT_EQ(inside.props[0].scene, 104);
    // The prop's centre (30, 20) matches the values of its key at tick 24.
    EXPECT_EQ(inside.props[0].center, (Point {30, 20}));
    // Once the loop has ended, the prop no longer appears.
    EXPECT_TRUE(plan.frame(plan.loop.upperBound).frame.props.empty());
}

TEST(DocumentChoreographyPlanTest, AStageOfAnotherGridGetsAnEmptyPlan)
{
    const auto document = test::decoded(test::authoredJson(3, 3));
    const auto hero = test::authoredHero(document).build();
    const auto choreography = documentMakeChoreography("mira", hero);
    // The document was authored for 3×3, so a 2×2 stage produces no plan entries at all, while the
    // matching 3×3 stage produces some.
    EXPECT_TRUE(buildRoundPlan(*choreography, test::gridCast(2, 2), test::gridGeometry(2, 2), hero).entries.empty());
    EXPECT_FALSE(buildRoundPlan(*choreography, test::gridCast(3, 3), test::gridGeometry(3, 3), hero).entries.empty());
}

} // namespace
} // namespace pellowmar
