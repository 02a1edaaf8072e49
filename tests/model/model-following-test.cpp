// Following over minutes, not seconds: the follow timer keeps ticking at its
// intervals for the life of a placement, through covers, moves, a restarted
// widget host, display changes and stops of every kind, on the injected clock
// and once on the real one.
#include "base/file.h"
#include "model/flow-failure.h"
#include "model/model-state.h"
#include "stage/stage-player-qt-clock.h"
#include "stage/stage-player.h"
#include "tests/model/locate-desk.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::LocateDesk;

// The 2 x 2 grid of the desk, moved right by `shiftX`.
Rect gridFrame(double shiftX) { return Rect {100 + shiftX, 100, 350, 350}; }

class LongFollowing : public test::LocatedDesk {
protected:
    void expectPlayingAt(double shiftX)
    {
        const ModelState& s = model->state();
        EXPECT_TRUE(s.located);
        EXPECT_FALSE(s.needsRelocation);
        EXPECT_FALSE(s.occluded);
        EXPECT_EQ(s.failure, std::nullopt);
        EXPECT_TRUE(model->desktop().isPlaying());
        EXPECT_TRUE(desk.overlay->visible);
        ASSERT_FALSE(desk.overlay->frames.empty());
        EXPECT_EQ(desk.overlay->frames.back(), gridFrame(shiftX));
    }
};

TEST_F(LongFollowing, coversMovesAndUncoversAreNoticedLongAfterThePlacement)
{
    const ModelState& s = model->state();
    const int queries = desk.windowQueries;
    const int inventories = desk.inventories;

    // Twenty quiet seconds: a look every five.
    wait(20);
    EXPECT_EQ(desk.windowQueries - queries, 4);
    expectPlayingAt(0);

    // Covered at 20 s: the next tick pauses the stage and looks every second.
    desk.covered = true;
    wait(5);
    EXPECT_TRUE(s.occluded);
    EXPECT_FALSE(model->desktop().isPlaying());
    EXPECT_FALSE(desk.overlay->visible);
    int before = desk.windowQueries;
    wait(3);
    EXPECT_EQ(desk.windowQueries - before, 3);

    // Uncovered: the stage plays on at the next second.
    desk.covered = false;
    wait(1);
    expectPlayingAt(0);

    // Thirty seconds after the placement the widget configurations and
    // receipts are checked, once.
    wait(5);
    EXPECT_EQ(desk.inventories - inventories, 1);
    expectPlayingAt(0);

    // Moved at 35 s: seen at the next tick, located again once still.
    desk.shiftX = 30;
    wait(5);
    EXPECT_TRUE(s.moving);
    EXPECT_FALSE(desk.overlay->visible);
    wait(1);
    EXPECT_EQ(s.lastKind, LocateKind::of(LocateReason::Monitor));
    expectPlayingAt(30);
    const int afterMove = desk.inventories;

    // Following goes on from the new place: covered and uncovered once more,
    // and the inventory is checked again 30 s after that placement.
    before = desk.windowQueries;
    wait(25);
    EXPECT_EQ(desk.windowQueries - before, 5);
    desk.covered = true;
    wait(5);
    EXPECT_TRUE(s.occluded);
    desk.covered = false;
    wait(1);
    expectPlayingAt(30);
    EXPECT_EQ(desk.inventories - afterMove, 1);
    EXPECT_GE(desk.windowQueries - queries, 12);
}

// Whatever stopped it, following starts again and keeps going.
TEST_F(LongFollowing, restartsAfterEveryKindOfStop)
{
    const std::vector<std::pair<const char*, std::function<void()>>> stops {
        {"sleep", [&] {
             model->suspendForSystemSleep();
             model->systemDidBecomeActive();
         }},
        {"cover", [&] {
             desk.covered = true;
             wait(5);
             desk.covered = false;
             wait(1);
         }},
        {"relocation", [&] {
             model->relocate();
             ASSERT_TRUE(desk.settled(*model));
         }},
        {"display change", [&] { model->refitOverlay(); }},
        {"pause and play", [&] {
             model->setLive(false);
             model->setLive(true);
         }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        stop();
        const int queries = desk.windowQueries;
        wait(30);
        EXPECT_GE(desk.windowQueries - queries, 6);
        expectPlayingAt(0);
    }
}

TEST_F(LongFollowing, aRestartedWidgetHostIsLookedAtAgainOnceItShowsTheWidgets)
{
    const ModelState& s = model->state();
    // A host started again makes new windows; the X server may even give them
    // the numbers the old ones had.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> restarts {{40, 2}, {40, 3}};
    double shift = 0;
    for (const auto& [firstWindow, process] : restarts) {
        wait(20);

        // The host ends: the stage stops over the empty desktop.
        desk.hostShowing = false;
        wait(5);
        EXPECT_FALSE(s.located);
        EXPECT_TRUE(s.needsRelocation);
        EXPECT_FALSE(desk.overlay->visible);
        EXPECT_FALSE(model->desktop().isPlaying());
        const int captures = desk.captures;
        wait(10);
        EXPECT_EQ(desk.captures, captures);

        // It comes back with its widgets where they stood.
        desk.firstWindow = firstWindow;
        desk.hostProcess = process;
        desk.hostShowing = true;
        wait(5);
        wait(1);
        EXPECT_EQ(s.lastKind, LocateKind::of(LocateReason::Monitor));
        expectPlayingAt(shift);

        // And is followed in its new windows.
        shift += 30;
        desk.shiftX = shift;
        wait(5);
        wait(1);
        expectPlayingAt(shift);
    }
}

TEST_F(LongFollowing, aWidgetTakenAwayStopsTheStageUntilItIsBack)
{
    const ModelState& s = model->state();
    desk.screenOrder = {0, 1, 2};
    wait(5);
    EXPECT_FALSE(s.located);
    EXPECT_TRUE(s.needsRelocation);
    EXPECT_FALSE(model->desktop().isPlaying());
    const int captures = desk.captures;
    wait(30);
    EXPECT_EQ(desk.captures, captures);

    desk.screenOrder = {0, 1, 2, 3};
    wait(5);
    wait(1);
    expectPlayingAt(0);
}

TEST_F(LongFollowing, displaysChangingUnderWidgetsThatStayPutKeepTheStage)
{
    // Split into two monitors, the widgets' half under a new identifier.
    desk.displays = {{7, Rect {0, 0, 960, 1080}}, {8, Rect {960, 0, 960, 1080}}};
    model->refitOverlay();
    expectPlayingAt(0);
    wait(30);
    expectPlayingAt(0);

    // Joined again, and then resized around the widgets.
    desk.displays = {{9, Rect {0, 0, 1920, 1080}}};
    model->refitOverlay();
    desk.displays = {{9, Rect {0, 0, 1280, 720}}};
    model->refitOverlay();
    wait(10);
    expectPlayingAt(0);

    // A display that no longer holds the whole grid does need a new look.
    desk.displays = {{9, Rect {0, 0, 400, 720}}, {10, Rect {400, 0, 400, 720}}};
    model->refitOverlay();
    EXPECT_FALSE(model->state().located);
    EXPECT_TRUE(model->state().needsRelocation);
}

// The host's or the system's own words never reach the screen: an inventory
// check that fails on a file shows what kind of trouble it was.
TEST_F(LongFollowing, anInventoryCheckThatFailsOnTheSystemSaysOnlyWhatKindOfTroubleItWas)
{
    const std::string path = "/home/someone/.config/pellowmar-widget-host/widgets.json";
    desk.onInventory = [&](int) { throw FileError("read", path, EIO); };
    wait(30);
    const ModelState& s = model->state();
    EXPECT_TRUE(s.needsRelocation);
    EXPECT_FALSE(model->desktop().isPlaying());
    EXPECT_EQ(s.failure,
        FlowFailure {GalleryAlignmentError(GalleryAlignmentError::Unavailable {Copy::text("数据无法读取", s.language)})});
}

// A check asked for while a window covers the widgets fails on the cover.
// Following the stage placed before then says covered for as long as the
// window stays, never that the widgets changed; once it goes, widgets where
// they stood play on at once, moved ones are looked at again.
struct CheckUnderACoverCase {
    const char* name;
    bool pausedBeforeTheCheck; // following had seen the cover first
    double movedUnderTheCover;
};

void PrintTo(const CheckUnderACoverCase& c, std::ostream* out) { *out << c.name; }

class CheckUnderACover : public LongFollowing, public ::testing::WithParamInterface<CheckUnderACoverCase> {
protected:
    void expectCovered(const std::string& when)
    {
        SCOPED_TRACE(when);
        const ModelState& s = model->state();
        ASSERT_TRUE(s.failure);
        EXPECT_TRUE(s.failure->coveredTiles()) << "not covered: " << int(s.failure->kind());
        EXPECT_FALSE(s.located);
        EXPECT_FALSE(s.moving);
        EXPECT_EQ(s.page, AppPage::LocateError);
        EXPECT_FALSE(model->desktop().isPlaying());
        EXPECT_FALSE(desk.overlay->visible);
    }
};

TEST_P(CheckUnderACover, saysCoveredUntilTheCoverGoes)
{
    const CheckUnderACoverCase& c = GetParam();
    const ModelState& s = model->state();
    desk.covered = true;
    if (c.pausedBeforeTheCheck) {
        wait(5);
        ASSERT_TRUE(s.occluded);
    }
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    expectCovered("after the check");

    const int captures = desk.captures;
    const int queries = desk.windowQueries;
    desk.shiftX = c.movedUnderTheCover;
    for (int second = 1; second <= 30; ++second) {
        wait(1);
        ASSERT_NO_FATAL_FAILURE(expectCovered("at " + std::to_string(second) + " s"));
    }
    // Looked at every second, and nothing captured meanwhile.
    EXPECT_EQ(desk.windowQueries - queries, 30);
    EXPECT_EQ(desk.captures, captures);

    desk.covered = false;
    wait(1);
    if (c.movedUnderTheCover == 0) {
        // Where they stood: the stage plays on, with no new look.
        expectPlayingAt(0);
        EXPECT_EQ(s.page, AppPage::Desktop);
        EXPECT_EQ(desk.captures, captures);
        // And following goes on as before: a cover that comes and goes.
        desk.covered = true;
        wait(5);
        EXPECT_TRUE(s.occluded);
        EXPECT_EQ(s.failure, std::nullopt);
        desk.covered = false;
        wait(1);
        expectPlayingAt(0);
    } else {
        EXPECT_EQ(s.failure, FlowFailure {GalleryAlignmentError(GalleryAlignmentError::Changed {})});
        EXPECT_TRUE(s.moving);
        wait(1);
        EXPECT_EQ(s.lastKind, LocateKind::of(LocateReason::Monitor));
        expectPlayingAt(c.movedUnderTheCover);
        EXPECT_EQ(s.page, AppPage::Desktop);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckUnderACover,
    ::testing::Values(CheckUnderACoverCase {"coverGoesWidgetsInPlace", false, 0},
        CheckUnderACoverCase {"pausedFirstCoverGoesWidgetsInPlace", true, 0},
        CheckUnderACoverCase {"coverGoesWidgetsMoved", false, 30},
        CheckUnderACoverCase {"pausedFirstCoverGoesWidgetsMoved", true, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// Widgets moved while following and then covered before they were looked at
// again: covered is what shows until the window goes.
TEST_F(LongFollowing, widgetsMovedAndThenCoveredSayCovered)
{
    const ModelState& s = model->state();
    desk.shiftX = 30;
    wait(5);
    ASSERT_TRUE(s.moving);
    desk.covered = true;
    wait(1);
    ASSERT_TRUE(s.failure);
    EXPECT_TRUE(s.failure->coveredTiles());
    EXPECT_FALSE(s.moving);
    EXPECT_FALSE(s.busy);
    const int captures = desk.captures;
    wait(10);
    EXPECT_TRUE(s.failure && s.failure->coveredTiles());
    EXPECT_EQ(desk.captures, captures);
    desk.covered = false;
    wait(1);
    wait(1);
    expectPlayingAt(30);
}

// The real clock, end to end: nothing calls a tick by hand.
class FollowingOnTheRealClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk.drawWidgets();
        ModelStart inputs = desk.inputs();
        auto clock = std::make_shared<QtStageClock>();
        inputs.clock = clock;
        inputs.services.uptime = [clock] { return clock->now(); };
        model = PellowmarModel::start(std::move(inputs));
        model->relocate();
        ASSERT_TRUE(desk.settled(*model));
        ASSERT_TRUE(model->state().located);
    }

    LocateDesk desk;
    std::unique_ptr<PellowmarModel> model;
};

TEST_F(FollowingOnTheRealClock, noticesACoverAndAMoveWellAfterThePlacement)
{
    const ModelState& s = model->state();

    // Two ticks in eleven seconds.
    const int queries = desk.windowQueries;
    test::spinFor(11000);
    EXPECT_EQ(desk.windowQueries - queries, 2);
    EXPECT_TRUE(model->desktop().isPlaying());

    desk.covered = true;
    EXPECT_TRUE(test::runUntil([&] { return s.occluded; }, 6s));
    EXPECT_FALSE(desk.overlay->visible);
    desk.covered = false;
    EXPECT_TRUE(test::runUntil([&] { return !s.occluded && model->desktop().isPlaying(); }, 3s));

    desk.shiftX = 30;
    EXPECT_TRUE(test::runUntil([&] { return s.moving; }, 6s));
    EXPECT_TRUE(test::runUntil(
        [&] { return s.located && !s.busy && desk.overlay->frames.back() == gridFrame(30); }, 4s));
    EXPECT_TRUE(desk.overlay->visible);
    EXPECT_EQ(s.lastKind, LocateKind::of(LocateReason::Monitor));
}

// The real clock, end to end: a check asked for under a cover says covered
// well past the next look at the idle pace, and the stage plays within a
// look of the window going.
TEST_F(FollowingOnTheRealClock, aCheckUnderACoverSaysCoveredUntilTheCoverGoes)
{
    const ModelState& s = model->state();
    desk.covered = true;
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    ASSERT_TRUE(s.failure && s.failure->coveredTiles());
    const int queries = desk.windowQueries;
    bool saidOtherwise = false;
    test::runUntil(
        [&] {
            saidOtherwise = saidOtherwise || !s.failure || !s.failure->coveredTiles() || s.located;
            return false;
        },
        6500ms);
    EXPECT_FALSE(saidOtherwise);
    EXPECT_GE(desk.windowQueries - queries, 5);

    desk.covered = false;
    EXPECT_TRUE(test::runUntil([&] { return s.located && model->desktop().isPlaying(); }, 3s));
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_TRUE(desk.overlay->visible);
}

} // namespace
} // namespace pellowmar
