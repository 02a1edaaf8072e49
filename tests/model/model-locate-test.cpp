// Locate runs against a scripted desktop: the widget host's configurations,
// captures of tiles standing in a given order, receipts the widgets write when
// asked to reload, and sleeps that return at once and are logged.
#include "detection/overlay-panel.h"
#include "platform/widget-center-error.h"
#include "model/model-state.h"
#include "model/user-settings.h"
#include "store/published-desktop.h"
#include "store/widget-receipt.h"
#include "tests/model/locate-desk.h"
#include "tests/support/case-name.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::LocateDesk;
using test::ModelFixture;
using test::alpha2x2;

// Each test builds a LocateDesk, a scripted desktop whose fields (screen order, covered, silent
// widgets, failing inventory, held capture) shape what the widget host and captures report, then
// calls `start()` for a model and begins a run with `relocate()` or `locate()`. `settled()` waits
// until the run's work has finished, after which the test reads `state()`, the fixture's store,
// the reload log and the logged sleeps. LocateFailures runs one body over a table of failing desks
// and checks that each ends on its page. The Following tests start from an already located desk
// and drive its injected clock to exercise the watch kept after a run.
TEST(LocateRun, anUnchangedDrawnDesktopIsRelocatedWithoutPublishingOrReloading)
{
    LocateDesk desk;
    desk.drawWidgets();
    const auto model = desk.start();
    // The run is started from Settings so the test can see the progress page during the run and
    // Settings again after it succeeds.
    model->openPage(AppPage::Settings);
    model->relocate();
    EXPECT_EQ(model->state().page, AppPage::Locating);
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_TRUE(s.located);
    EXPECT_FALSE(s.needsRelocation);
    EXPECT_EQ(s.detectionStep, DetectionStep::Complete);
    EXPECT_EQ(s.confirmedScenes, (std::set<int> {0, 1, 2, 3}));
    // An unchanged revision, both in memory and in the store, shows that nothing was published.
    EXPECT_EQ(s.publication->revision, desk.published.revision);
    EXPECT_EQ(desk.fixture.store.loadPublication()->publication.revision, desk.published.revision);
    EXPECT_EQ(desk.fixture.log->reloads, 0);
    EXPECT_EQ(desk.sleeps, (std::vector<double> {0.45}));
    EXPECT_EQ(s.page, AppPage::Settings);
    EXPECT_EQ(s.notice, "位置已更新");
}

TEST(LocateRun, widgetsInAnotherOrderArePublishedInThatOrderAndReloaded)
{
    LocateDesk desk;
    // Exchanging the first two widgets makes the found order differ from the published one, so
    // this run must publish a new revision and ask for one reload.
    desk.screenOrder = {1, 0, 2, 3};
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    EXPECT_EQ(s.failure, std::nullopt);
    ASSERT_TRUE(s.publication);
    EXPECT_NE(s.publication->revision, desk.published.revision);
    EXPECT_EQ(s.publication->widgetOrder, (std::vector<std::int64_t> {1, 0, 2, 3}));
    EXPECT_EQ(s.publication->composition, alpha2x2);
    EXPECT_EQ(desk.fixture.store.loadPublication()->publication, *s.publication);
    EXPECT_EQ(desk.fixture.log->reloads, 1);
    EXPECT_TRUE(s.located);
    EXPECT_EQ(s.page, AppPage::Desktop);
}

// A reload the widget host never takes fails the run with the host's words:
// no receipt would come.
TEST(LocateRun, aReloadTheHostNeverTakesEndsTheRunWithItsError)
{
    LocateDesk desk;
    desk.screenOrder = {1, 0, 2, 3};
    // With the reload refused, no receipt can arrive, so the failure carries the host's
    // description and `readCount` stays zero.
    desk.reloadRefused = true;
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    EXPECT_EQ(s.failure,
        FlowFailure {FlowFailure::Other {WidgetCenterError(WidgetCenterError::Kind::refused).description()}});
    EXPECT_EQ(s.page, AppPage::LocateError);
    EXPECT_FALSE(s.located);
    EXPECT_EQ(desk.fixture.log->reloads, 1);
    EXPECT_EQ(s.readCount, 0) << "no receipt was read";
}

// One failing desk: `silent` widgets never write a receipt, `receiptSide` is the size receipts
// report, `attempts` caps the receipt reads, and `reads` is how many reads the run is expected to
// make before it fails.
struct FailureCase {
    const char* name;
    std::set<int> silent;
    double receiptSide = 170;
    bool covered = false;
    int attempts = 40;
    std::optional<FlowFailure> failure;
    AppPage page = AppPage::LocateError;
    int reads = 40;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LocateFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LocateFailures, endTheRunWithTheirPage)
{
    const FailureCase& c = GetParam();
    LocateDesk desk;
    desk.screenOrder = {1, 0, 2, 3};
    desk.silent = c.silent;
    desk.receiptSide = c.receiptSide;
    desk.covered = c.covered;
    desk.receiptAttempts = c.attempts;
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    // A covered failure is checked only by the window IDs of its tiles, expecting windows 10
    // through 13; every other case compares the whole failure.
    if (c.failure && c.failure->coveredTiles()) {
        // The failure names the widgets found under the cover, to watch them.
        ASSERT_TRUE(s.failure && s.failure->coveredTiles());
        std::set<std::uint32_t> windows;
        for (const TileMatch& tile : *s.failure->coveredTiles())
            windows.insert(tile.windowID);
        EXPECT_EQ(windows, (std::set<std::uint32_t> {10, 11, 12, 13}));
    } else {
        EXPECT_EQ(s.failure, c.failure);
    }
    EXPECT_EQ(s.page, c.page);
    EXPECT_FALSE(s.located);
    EXPECT_TRUE(s.needsRelocation);
    // Sleeps of 0.75 are the waits between receipt reads, one fewer than the reads: 40 reads give
    // 39 waits, and a single read gives none.
    const auto waits = std::count(desk.sleeps.begin(), desk.sleeps.end(), 0.75);
    EXPECT_EQ(waits, c.reads > 0 ? c.reads - 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocateFailures,
    ::testing::Values(
        FailureCase {"oneWidgetNeverReads", {2}, 170, false, 40, FlowFailure {FlowFailure::NotRead {{2}}}, AppPage::SyncError},
        FailureCase {"everyWidgetReadAtAnotherSize", {}, 150, false, 40,
            FlowFailure {GalleryAlignmentError(GalleryAlignmentError::Size {})}},
        FailureCase {"oneAttemptFailsAtOnce", {2}, 170, false, 1, FlowFailure {FlowFailure::NotRead {{2}}},
            AppPage::SyncError, 1},
        FailureCase {"coveredWidgets", {}, 170, true, 40,
            FlowFailure {GalleryAlignmentError(GalleryAlignmentError::Covered {})}, AppPage::LocateError, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocateRun, cancelledDuringTheCaptureWritesNothing)
{
    LocateDesk desk;
    desk.screenOrder = {1, 0, 2, 3};
    desk.holdCapture = true;
    const auto model = desk.start();
    model->relocate();
    // The capture is held, so the run is stopped mid-capture; after cancelling, releasing the
    // capture must change neither the publication nor the reload count.
    ASSERT_TRUE(test::runUntil([&] { return desk.captures == 1; }));
    model->cancelLocate();
    EXPECT_FALSE(model->state().busy);
    desk.holdCapture = false;
    ASSERT_TRUE(desk.settled(*model));

    EXPECT_EQ(model->state().publication->revision, desk.published.revision);
    EXPECT_EQ(desk.fixture.store.loadPublication()->publication.revision, desk.published.revision);
    EXPECT_EQ(desk.fixture.log->reloads, 0);
    EXPECT_EQ(model->state().failure, std::nullopt);
    EXPECT_EQ(model->state().page, AppPage::Desktop);
}

TEST(LocateRun, aFailedLaunchRetriesThreeTimesThenStops)
{
    LocateDesk desk;
    desk.failInventory = true;
    const auto model = desk.start();
    const AppPage page = model->state().page;
    model->locate(LocateKind::of(LocateReason::Launch));
    // Four inventories are the launch run plus its three retries.
    ASSERT_TRUE(test::runUntil([&] { return desk.inventories == 4 && !model->state().busy; }));
    // Time for a fourth retry, if one were armed.
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(desk.inventories, 4);
    // The three retry delays are logged in order: 30, 120, then 300.
    EXPECT_EQ(desk.sleeps, (std::vector<double> {30, 120, 300}));
    EXPECT_EQ(model->state().page, page);
    ASSERT_TRUE(model->state().failure);
    EXPECT_EQ(model->state().failure->kind(), FailureKind::Alignment);
}

TEST(LocateRun, withoutCapturePermissionOnlyALaunchStaysQuiet)
{
    LocateDesk desk;
    desk.fixture.captureAllowed = false;
    const auto model = desk.start();
    // A launch without capture permission only marks that relocation is needed; an explicit
    // `relocate()` instead opens the permission page, and neither takes an inventory.
    model->locate(LocateKind::of(LocateReason::Launch));
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_TRUE(model->state().needsRelocation);
    EXPECT_FALSE(model->state().busy);
    model->relocate();
    EXPECT_EQ(model->state().page, AppPage::Permission);
    EXPECT_FALSE(model->state().busy);
    EXPECT_EQ(desk.inventories, 0);
}

TEST(Relocate, withNothingPublishedOrAChangedDraftOnlyTellsWhy)
{
    {
        ModelFixture fixture;
        const auto model = fixture.start();
        model->relocate();
        EXPECT_EQ(model->state().notice, "还没有布置小组件");
        EXPECT_FALSE(model->state().busy);
    }
    LocateDesk desk;
    // A saved draft ordering the scenes 4, 3, 2, 1 no longer matches the publication, so
    // `relocate()` refuses to run, moves from Settings to the main page and explains why.
    desk.fixture.store.saveDraft(DesktopDraft {"alpha", {2, 2}, {4, 3, 2, 1}, {}, {}});
    const auto model = desk.start();
    model->openPage(AppPage::Settings);
    model->relocate();
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_EQ(model->state().notice, "搭配已修改，请应用并检测当前方案。");
    EXPECT_FALSE(model->state().busy);
}

using Following = test::LocatedDesk;

TEST_F(Following, coveringPausesAndUncoveringKeepsTheWidgetsLocated)
{
    desk.covered = true;
    // Five clock seconds let the watch see the cover; the model marks the widgets occluded but
    // keeps them located.
    desk.fixture.clock->advance(5);
    EXPECT_TRUE(model->state().occluded);
    EXPECT_TRUE(model->state().located);
    desk.covered = false;
    // Covered widgets are looked at every second.
    desk.fixture.clock->advance(1);
    EXPECT_FALSE(model->state().occluded);
    EXPECT_TRUE(model->state().located);
    EXPECT_EQ(model->state().failure, std::nullopt);
}

TEST_F(Following, movedWidgetsAreLocatedAgainOnceTheyStandStill)
{
    const int inventories = desk.inventories;
    // A 30-point shift is seen as movement after five seconds; one more second with the widgets
    // standing still starts a Monitor run, which takes a new inventory.
    desk.shiftX = 30;
    desk.fixture.clock->advance(5);
    EXPECT_TRUE(model->state().moving);
    EXPECT_TRUE(model->state().needsRelocation);
    EXPECT_FALSE(model->state().located);
    EXPECT_FALSE(model->state().busy);
    desk.fixture.clock->advance(1);
    EXPECT_TRUE(model->state().busy);
    EXPECT_EQ(model->state().lastKind, LocateKind::of(LocateReason::Monitor));
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_GT(desk.inventories, inventories);
}

TEST_F(Following, nothingIsWatchedWhileTheSystemSleeps)
{
    // After `suspendForSystemSleep()`, twenty seconds of clock with shifted widgets leave the
    // state untouched: still located, never moving.
    model->suspendForSystemSleep();
    desk.shiftX = 30;
    desk.fixture.clock->advance(20);
    EXPECT_TRUE(model->state().located);
    EXPECT_FALSE(model->state().moving);
}

} // namespace
} // namespace pellowmar
