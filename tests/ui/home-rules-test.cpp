/*
 * Tests the home page's status and label rules. ActionBarStatusRules runs a table of cases through
 * actionBarStatus. Each case is built with test::with from a starting set of facts, usually
 * published(), and a lambda that sets the fields that differ. Pairs of cases set two facts at once
 * to show which rule wins. The other tests cover the layout review flag, the apply title, the
 * scene preparation state, progress text, the scene picker grid and the first focus among custom
 * layouts.
 */
#include "tests/support/case-name.h"
#include "tests/support/with-change.h"
#include "ui/logic/home-rules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

using test::with;

struct StatusCase {
    const char* name;
    ActionBarFacts facts;
    ActionBarStatus status;
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

// Default facts with only published set, the base that most cases change.
ActionBarFacts published()
{
    ActionBarFacts f;
    f.published = true;
    return f;
}

class ActionBarStatusRules : public testing::TestWithParam<StatusCase> {};

TEST_P(ActionBarStatusRules, FirstRuleThatApplies)
{
    EXPECT_EQ(actionBarStatus(GetParam().facts), GetParam().status);
}

// Priorities shown by the table: a busy state gives updatingDesktop only on the desktop page
// before any receipt is read. Empty cells win over a notice, unapplied changes win over a failure,
// and a failure wins over a notice. Playing counts as applied only when it is located and not
// moving, covered, failed to overlay or resting.
INSTANTIATE_TEST_SUITE_P(Rules, ActionBarStatusRules,
    testing::Values(
        StatusCase {"ApplyingOnTheDesktopPage", with(published(), [](auto& f) { f.busy = true; f.emptyCells = 2; }),
            ActionBarStatus::updatingDesktop},
        StatusCase {"BusyOnAnotherPage", with(published(), [](auto& f) { f.busy = true; f.desktopPage = false; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"BusyAfterAReceiptWasRead", with(published(), [](auto& f) { f.busy = true; f.readCount = 1; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"EmptyCellsBeforeANotice", with(published(), [](auto& f) { f.emptyCells = 2; f.notice = true; }),
            ActionBarStatus::slotsStillEmpty},
        StatusCase {"ChangedSinceApplied", with(published(), [](auto& f) { f.unappliedChanges = true; f.failure = true; }),
            ActionBarStatus::changedSinceApply},
        StatusCase {"ChangesWithNothingPublished", with(ActionBarFacts {}, [](auto& f) { f.unappliedChanges = true; }),
            ActionBarStatus::chooseThenPlace},
        StatusCase {"FailureBeforeANotice", with(published(), [](auto& f) { f.failure = true; f.notice = true; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"Notice", with(published(), [](auto& f) { f.notice = true; }), ActionBarStatus::notice},
        StatusCase {"NothingPublished", ActionBarFacts {}, ActionBarStatus::chooseThenPlace},
        StatusCase {"AppliedPaused", published(), ActionBarStatus::applied},
        StatusCase {"AppliedPlayingSteadily", with(published(), [](auto& f) { f.live = true; f.located = true; }),
            ActionBarStatus::applied},
        StatusCase {"PlayingNotLocated", with(published(), [](auto& f) { f.live = true; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"PlayingWhileMoving",
            with(published(), [](auto& f) { f.live = true; f.located = true; f.moving = true; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"PlayingWhileCovered",
            with(published(), [](auto& f) { f.live = true; f.located = true; f.occluded = true; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"PlayingWhileTheDesktopCannotShowTheStage",
            with(published(), [](auto& f) { f.live = true; f.located = true; f.overlayFailed = true; }),
            ActionBarStatus::modelStatusLine},
        StatusCase {"PlayingWhileResting",
            with(published(), [](auto& f) { f.live = true; f.located = true; f.resting = true; }),
            ActionBarStatus::modelStatusLine}),
    test::NamedByContent());

TEST(ActionBarRules, LayoutReviewOnlyWhenNotBusy)
{
    ActionBarFacts f = published();
    f.layoutReviewRequired = true;
    EXPECT_TRUE(actionBarShowsLayoutReview(f));
    f.busy = true;
    EXPECT_FALSE(actionBarShowsLayoutReview(f));
}

TEST(ActionBarRules, ApplyTitle)
{
    EXPECT_EQ(applyTitle(false, true), ApplyTitle::placeOnDesktop);
    EXPECT_EQ(applyTitle(true, true), ApplyTitle::applyAndDetect);
    EXPECT_EQ(applyTitle(true, false), ApplyTitle::detectAgain);
}

TEST(ScenePreparationRules, FirstStateThatHolds)
{
    // A true first argument gives unavailable whatever follows. Otherwise the second gives failed
    // and the third gives loading. With all three false, the fourth chooses nothing over idle.
    EXPECT_EQ(preparationState(true, true, true, false), PreparationState::unavailable);
    EXPECT_EQ(preparationState(false, true, true, true), PreparationState::failed);
    EXPECT_EQ(preparationState(false, false, true, true), PreparationState::loading);
    EXPECT_EQ(preparationState(false, false, false, false), PreparationState::idle);
    EXPECT_EQ(preparationState(false, false, false, true), PreparationState::nothing);
}

TEST(ScenePreparationRules, PercentTruncates)
{
    // The percent is truncated, not rounded: 0.427 gives 42% and 0.999 gives 99%.
    EXPECT_EQ(progressPercent(0), "0%");
    EXPECT_EQ(progressPercent(0.427), "42%");
    EXPECT_EQ(progressPercent(0.999), "99%");
    EXPECT_EQ(progressPercent(1), "100%");
}

TEST(ScenePickerRules, RowsShareTheHeight)
{
    // With no scenes there is still one row, and it takes the whole 400 points.
    const ScenePickerGrid none = scenePickerGrid(0, 400);
    EXPECT_EQ(none.rows, 1);
    EXPECT_EQ(none.cardHeight, 400);
    EXPECT_EQ(none.nameSize, 14);

    const ScenePickerGrid seven = scenePickerGrid(7, 400);
    EXPECT_EQ(seven.rows, 3);
    // Seven scenes make three rows. 24 points come off before the height is shared, leaving 125.33
    // each, and the name shrinks to 11.
    EXPECT_DOUBLE_EQ(seven.cardHeight, (400 - 24) / 3.0);
    EXPECT_EQ(seven.nameSize, 11); // 125.33 points
    EXPECT_EQ(scenePickerGrid(3, 130).nameSize, 14);
}

TEST(ScenePickerRules, FirstPlaceableScene)
{
    EXPECT_EQ(firstPlaceable({false, true, true}), 1);
    EXPECT_EQ(firstPlaceable({false, false}), std::nullopt);
    EXPECT_EQ(firstPlaceable({}), std::nullopt);
}

TEST(CustomLayoutsRules, FirstFocus)
{
    const std::vector<std::pair<int, int>> offered {{1, 1}, {1, 5}, {4, 2}};
    // The result is the current layout's index in the offered list. A preset such as 2 × 2 gives
    // 0. A layout that is neither offered nor a preset gives none, and so does an empty list.
    EXPECT_EQ(customLayoutsFirstFocus(offered, 1, 5), 1);
    EXPECT_EQ(customLayoutsFirstFocus(offered, 2, 2), 0); // a preset
    EXPECT_EQ(customLayoutsFirstFocus({}, 2, 2), std::nullopt);
    EXPECT_EQ(customLayoutsFirstFocus(offered, 3, 2), std::nullopt); // not offered
    // A 400-point height gives custom layout cells 91 points tall.
    EXPECT_DOUBLE_EQ(customLayoutCellHeight(400), 91);
}

} // namespace
} // namespace pellowmar
