/*
 * Tests StageTimeline's memo of round plans. The fixture's factory counts its calls in built, so
 * each count is one plan that was built rather than reused. A repeated request with the same
 * composition, geometry, hero and UI language must reuse the stored plan, and changing any one of
 * them must build once more. Other tests check that an oversized memo is emptied, that a factory
 * returning null gives an empty plan, and that stageCast keeps one key per scene.
 */
#include "performance/document-choreography.h"
#include "stage/stage-geometry.h"
#include "stage/stage-timeline.h"
#include "tests/performance/fixtures.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

struct TimelineFixture : ::testing::Test {
    StageTimeline timeline;
    int built = 0;
    std::shared_ptr<const PerformanceDocument> document = test::decoded(test::authoredJson(2, 2));
    std::shared_ptr<const SpriteHero> hero = test::authoredHero(document).build();
    // Runs only when the timeline finds no stored plan, so built counts those misses.
    ChoreographyFactory factory = [this](const DesktopComposition&, const std::shared_ptr<const SpriteHero>& h) {
        ++built;
        return std::make_shared<DocumentChoreography>(document, h);
    };
    DesktopComposition composition {"mira", {2, 2}, {101, 102, 103, 104}};
    StageGeometry geometry = defaultStageGeometry({2, 2});

    RoundPlan plan(const StageGeometry& g, const std::shared_ptr<const SpriteHero>& h)
    {
        return timeline.plan(composition, g, g.characterSize(), h, factory);
    }
    // Captured at construction and restored in TearDown, because the language case switches the
    // process-wide language to ja.
    const UILanguage language = UILanguage::current();
    void TearDown() override { UILanguage::setCurrent(language); }
};

TEST_F(TimelineFixture, TheSameStageIsBuiltOnceAndAnyChangedInputBuildsAgain)
{
    const RoundPlan first = plan(geometry, hero);
    ASSERT_FALSE(first.entries.empty());
    const RoundPlan again = plan(geometry, hero);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(again.duration, first.duration);
    EXPECT_EQ(again.loop, first.loop);
    EXPECT_EQ(again.entries.size(), first.entries.size());

    StageGeometry reordered = geometry;
    std::swap(reordered.order[0], reordered.order[1]);
    StageGeometry nudged = geometry;
    nudged.rects[3] = nudged.rects[3].offsetBy(0.25, 0);
    const auto reloaded = test::authoredHero(document).build();

    struct Case {
        const char* name;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"order", [&] { plan(reordered, hero); }},
        {"rectangle", [&] { plan(nudged, hero); }},
        {"reloaded hero", [&] { plan(geometry, reloaded); }},
        {"language", [&] {
             UILanguage::setCurrent(UILanguage::ja);
             plan(geometry, hero);
         }},
    };
    // Each case changes one input, and the requests run in order, so every case must add exactly
    // one build.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = built;
        c.request();
        EXPECT_EQ(built, before + 1);
    }

    // Forgetting a hero's plans keeps the others.
    const std::size_t size = timeline.memoSize();
    // Removal is keyed by the hero's raw pointer, and only the reloaded hero's single entry should
    // go.
    timeline.removePlans(reloaded.get());
    EXPECT_EQ(timeline.memoSize(), size - 1);
    plan(geometry, reloaded);
    // One build at the start, four from the cases, and one for the reloaded hero after its entry
    // was removed: 6.
    EXPECT_EQ(built, 6);
}

TEST_F(TimelineFixture, TheMemoIsEmptiedWhenItOutgrowsItsLimit)
{
    // A fresh hero on each of the memoLimit + 1 passes makes every entry distinct.
    for (std::size_t i = 0; i <= StageTimeline::memoLimit; ++i)
        plan(defaultStageGeometry({2, 2}), test::authoredHero(document).build());
    // Heroes of the loop are released, but the memo keeps them until emptied.
    EXPECT_EQ(timeline.memoSize(), StageTimeline::memoLimit + 1);
    plan(geometry, hero);
    EXPECT_EQ(timeline.memoSize(), 1u);
}

TEST_F(TimelineFixture, WithoutAChoreographyThePlanIsEmpty)
{
    const RoundPlan empty = timeline.plan(composition, geometry, 95.12, hero,
        [](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) { return nullptr; });
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(empty.duration, 0);
}

TEST(StageCastOfComposition, UnknownScenesGetAnEmptyKey)
{
    const DesktopComposition composition {"mira", {1, 2}, {987654321, 987654322}};
    const StageCast cast = stageCast(composition);
    EXPECT_EQ(cast.performer, "mira");
    EXPECT_EQ(cast.scenes, composition.scenes);
    // Both scene ids are unknown, so each gets an empty key and the vector keeps the scenes'
    // length.
    EXPECT_EQ(cast.sceneKeys, std::vector<std::string>({"", ""}));
}

} // namespace
} // namespace pellowmar
