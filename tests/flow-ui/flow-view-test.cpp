/*
 * Drives the QML flow page and the first-download screen against the fixture's fake model. Page
 * tests set the page and model fields, show the body and click named items. They then compare the
 * recorded calls, with their arguments, in order. The FirstDownload tests give ContentDownload
 * sync and housekeeping steps whose outcome the fixture's fields choose: syncError makes the sync
 * throw, and an unset liveFolder leaves no live version. They check what an attempt hands on, and
 * how it fails, cancels, retries and outlives its screen.
 */
#include "base/async-wakeup.h"
#include "content-store/content-error.h"
#include "flow-ui/quick/content-download.h"
#include "tests/flow-ui/flow-view-fixture.h"
#include "tests/support/case-name.h"

#include <QCoro/QCoroTimer>
#include <QQmlContext>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace pellowmar {
namespace {

using test::FakePellowmarModel;

const char* const flowPage = "import Pellowmar.FlowUi\nFlowPage {}";

class FlowPageView : public test::FlowViewFixture {};

TEST_F(FlowPageView, InstructionPagesScrollAndTheProcessPageDoesNot)
{
    model.setPage(AppPage::Place);
    model.changeAnswers([](auto& a) { a.placementGrid = GridSizeRecord {3, 3}; });
    // At 300 px high, a 3 × 3 placement page is taller than the window, so the scroller shows with
    // more content height than that. On Locating the process page replaces the scroller instead.
    show(flowPage, {760, 300});
    EXPECT_TRUE(item("flowScroller")->isVisible());
    EXPECT_GT(item("flowScroller")->property("contentHeight").toDouble(), 300);
    EXPECT_TRUE(item("placementPage"));

    model.setPage(AppPage::Locating);
    settle();
    EXPECT_FALSE(item("flowScroller")->isVisible());
    EXPECT_TRUE(item("processPage")->isVisible());
}

TEST_F(FlowPageView, PlacementButtonsOpenTheGalleryGoBackOrStartDetection)
{
    model.setPage(AppPage::Place);
    model.changeAnswers([](auto& a) { a.placementGrid = GridSizeRecord {2, 2}; });
    // With nothing published, the first placement applies and the gallery link shows.
    show(flowPage);
    // Nothing is published yet: the widgets come from the gallery.
    ASSERT_TRUE(item("placementGallery")->isVisible());
    click("placementGallery");
    click("placementDone");
    click("placementBack");
    // Calls are recorded in click order. Back is an openPage call whose argument is the desktop
    // page.
    EXPECT_EQ(model.callNames(), (QStringList {"openWidgetGallery", "placementDone", "openPage"}));
    EXPECT_EQ(model.calls.back().arguments, QVariantList {int(AppPage::Desktop)});
}

TEST_F(FlowPageView, PermissionPageFollowsTheCaptureState)
{
    model.setPage(AppPage::Permission);
    model.setPermissionDenied(true);
    show(flowPage, {760, 900});
    EXPECT_TRUE(item("permissionGuide")->isVisible());
    EXPECT_TRUE(item("permissionDenied")->isVisible());
    EXPECT_EQ(item("permissionContinue")->property("kind").toString(), "standard");
    click("permissionCheck");
    click("permissionContinue");
    click("permissionLater");
    // Check refreshes the permission, Continue moves on and Later opens a page, each once and in
    // click order.
    EXPECT_EQ(model.callNames(), (QStringList {"refreshScreenCapturePermission", "continueAfterPermission", "openPage"}));

    // Once permission is granted, the guide, the denied notice and the check button hide, and
    // Continue turns from standard to primary.
    model.setPermission(true);
    settle();
    EXPECT_FALSE(item("permissionGuide")->isVisible());
    EXPECT_FALSE(item("permissionDenied")->isVisible());
    EXPECT_FALSE(item("permissionCheck")->isVisible());
    EXPECT_EQ(item("permissionContinue")->property("kind").toString(), "primary");
}

// Each button of the process page and the model operations it runs.
struct ButtonCase {
    const char* name;
    AppPage page;
    // The kind of the run that failed; Retry takes its locate arguments from it.
    LocateKind lastKind;
    const char* button;
    QList<FakePellowmarModel::Call> calls;
};

void PrintTo(const ButtonCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProcessButtons : public test::FlowViewFixture, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ProcessButtons, CallTheirModelOperation)
{
    const ButtonCase& c = GetParam();
    model.setPage(c.page);
    model.setLastKind(c.lastKind);
    show(flowPage);
    // Buttons are named processButton_ followed by their action.
    click(c.button);
    EXPECT_EQ(model.calls, c.calls);
}

const auto desktopArgument = QVariantList {int(AppPage::Desktop)};

// Retry after a Launch run locates as Resume and returns to the desktop. A relocation from
// Settings retries as Relocate back to Settings, matching retryKind. Start makes the performance
// live before it opens the desktop.
INSTANTIATE_TEST_SUITE_P(Pages, ProcessButtons,
    testing::Values(
        ButtonCase {"backWhileLocatingCancelsTheRun", AppPage::Locating, LocateKind::of(LocateReason::Placement),
            "processButton_cancelLocate", {{"cancelLocate", {}}}},
        ButtonCase {"backAfterAFailureOpensTheDesktop", AppPage::LocateError, LocateKind::of(LocateReason::Placement),
            "processButton_openDesktop", {{"openPage", desktopArgument}}},
        ButtonCase {"guideAfterAFailure", AppPage::SyncError, LocateKind::of(LocateReason::Placement),
            "processButton_showPlacementGuide", {{"showPlacementGuide", {}}}},
        ButtonCase {"retryAfterALaunchRunResumes", AppPage::LocateError, LocateKind::of(LocateReason::Launch),
            "processButton_retry", {{"locate", {int(LocateReason::Resume), int(AppPage::Desktop)}}}},
        ButtonCase {"retryRelocatesToTheSamePage", AppPage::SyncError, LocateKind::relocate(AppPage::Settings),
            "processButton_retry", {{"locate", {int(LocateReason::Relocate), int(AppPage::Settings)}}}},
        ButtonCase {"startPlaysThenOpensTheDesktop", AppPage::Ready, LocateKind::of(LocateReason::Placement),
            "processButton_startPerformance", {{"setLive", {true}}, {"openPage", desktopArgument}}},
        ButtonCase {"continueShowsTheGuide", AppPage::Resume, LocateKind::of(LocateReason::Resume),
            "processButton_showPlacementGuide", {{"showPlacementGuide", {}}}}),
    test::NamedByContent());

TEST_F(FlowPageView, DetectionCardFollowsTheRun)
{
    model.setPage(AppPage::Locating);
    model.setDetectionTotal(4);
    // Receipts is step 2, so step0 is done, step2 active and step3 pending.
    model.setDetectionStep(DetectionStep::Receipts);
    model.setDetectionIdentities({0, 1, 2});
    model.setIdentifiedSlots({0, 1});
    // Slot 0 is identified and confirmed, so it reads confirmed. Slot 1 is only identified. Slot 2
    // is only among the identities, so it is pending.
    model.setConfirmedScenes({0});
    show(flowPage);
    EXPECT_EQ(item("step0")->property("state").toString(), "done");
    EXPECT_EQ(item("step2")->property("state").toString(), "active");
    EXPECT_EQ(item("step3")->property("state").toString(), "pending");
    EXPECT_EQ(item("chip0")->property("state").toString(), "confirmed");
    EXPECT_EQ(item("chip1")->property("state").toString(), "identified");
    EXPECT_EQ(item("chip2")->property("state").toString(), "pending");
    EXPECT_TRUE(item("spinner")->property("turning").toBool());

    // A total of 0 means no counted run, so the card's container hides while the page stays on
    // Locating.
    model.setDetectionTotal(0);
    settle();
    EXPECT_FALSE(item("detectionProgress")->parentItem()->isVisible());
}

TEST_F(FlowPageView, SpinnerStandsStillUnderReduceMotion)
{
    model.setPage(AppPage::Locating);
    // The Binding sets reduceMotion, and FlowPage gets the fixture's model through appModel.
    show("import Pellowmar.FlowUi\nItem { property var appModel\n"
         "  Binding { target: Environment; property: \"reduceMotion\"; value: true }\n"
         "  FlowPage { anchors.fill: parent; appModel: parent.appModel } }");
    EXPECT_FALSE(item("spinner")->property("turning").toBool());
}

// The first-download screen over steps that the test controls.
class FirstDownload : public test::FlowViewFixture {
protected:
    // An attempt goes on after its screen, and after the test that started
    // it: its steps, which read this fixture, must end before the fixture
    // does. The bound only ends a step that never does.
    void TearDown() override
    {
        // Waits up to 30 s for every sync started from steps() to leave, including one that threw.
        EXPECT_TRUE(QTest::qWaitFor([this] { return stepsRunning == 0; }, 30000)) << "a step outlived its test";
    }

    ContentDownload::Steps steps()
    {
        ContentDownload::Steps s;
        // Each call counts toward syncs, and stays counted in stepsRunning until it returns or
        // throws, through the scope guard.
        s.sync = [this](ContentDownload::Progress progress, CancellationToken token) -> QCoro::Task<> {
            ++syncs;
            ++stepsRunning;
            const auto ended = qScopeGuard([this] { --stepsRunning; });
            // Kept so a test can check that cancelling the attempt reached this token.
            syncToken = token;
            // Like the real sync, the attempt goes on after the screen has
            // shown its start.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // The 1 ms sleep lets begin return while the sync is still running. Then 0.456 is
            // reported before any failure.
            progress(0.456);
            // A null syncError means the sync succeeds.
            if (syncError)
                std::rethrow_exception(syncError);
            co_return;
        };
        s.housekeeping = [this](CancellationToken) -> QCoro::Task<std::optional<ContentLibrary::LiveContent>> {
            // With no live version, the download fails with the damaged-content message (see the
            // tests below).
            if (!liveFolder)
                co_return std::nullopt;
            co_return ContentLibrary::LiveContent {*liveFolder, false, nullptr};
        };
        return s;
    }

    // Syncs still running; TearDown waits for this to reach 0.
    int stepsRunning = 0;
    int syncs = 0;
    CancellationToken syncToken;
    std::exception_ptr syncError;
    std::optional<std::filesystem::path> liveFolder;
};

TEST_F(FirstDownload, HandsTheLiveFolderOverWhenDone)
{
    liveFolder = "/content/v7";
    std::optional<std::filesystem::path> finished;
    // The finish callback keeps only the live content's folder.
    ContentDownload download(steps(), [&](ContentLibrary::LiveContent live) { finished = live.folder; });
    download.begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 2000));
    EXPECT_EQ(*finished, "/content/v7");
    EXPECT_FALSE(download.failed());
}

// The screen goes while its sync waits: the attempt runs on with the steps
// it started with, captures and all, and lets them go when it ends.
TEST_F(FirstDownload, AnAttemptKeepsItsStepsAfterTheScreenGoes)
{
    std::optional<Wakeup::Notifier> resumeSync;
    std::weak_ptr<int> stepsHeld;
    const auto steps = [&] {
        // Both steps capture this one int, and the weak pointer watches it, so expiry shows that
        // the attempt has let its steps go.
        const auto captured = std::make_shared<int>(0);
        stepsHeld = captured;
        ContentDownload::Steps s;
        s.sync = [captured, &resumeSync](ContentDownload::Progress, CancellationToken) -> QCoro::Task<> {
            Wakeup wakeup;
            resumeSync = wakeup.notifier();
            // The sync waits here until the test calls the notifier, which keeps the attempt
            // running.
            co_await wakeup;
            ++*captured;
        };
        s.housekeeping = [captured](CancellationToken) -> QCoro::Task<std::optional<ContentLibrary::LiveContent>> {
            ++*captured;
            co_return std::nullopt;
        };
        return s;
    };
    auto download = std::make_unique<ContentDownload>(steps(), [](ContentLibrary::LiveContent) {});
    download->begin();
    // The attempt's task is held outside the download so it can be watched after the download is
    // destroyed.
    const FlowTask attempt = download->attempt();
    ASSERT_TRUE(resumeSync);
    download.reset();

    // The download is gone, but the attempt still holds its steps, so the int lives.
    EXPECT_FALSE(stepsHeld.expired());
    (*resumeSync)();
    // Once resumed, the sync and housekeeping finish, the attempt ends and both captures are
    // released.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attempt.isRunning(); }, 30000));
    EXPECT_TRUE(stepsHeld.expired());
}

TEST_F(FirstDownload, CancellingTheAttemptReachesTheSyncAndEndsIt)
{
    liveFolder = "/content/v7";
    ContentDownload download(steps(), [](ContentLibrary::LiveContent) { ADD_FAILURE() << "finished"; });
    download.begin();
    ASSERT_TRUE(download.attempt().isRunning());
    // Cancelling reaches the sync's token at once, before the attempt has stopped, and the finish
    // callback must never run.
    download.attempt().cancel();
    EXPECT_TRUE(syncToken.isCancelled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !download.attempt().isRunning(); }, 2000));
    EXPECT_TRUE(download.failed());
}

TEST_F(FirstDownload, NoLiveVersionAfterTheSyncIsDamagedContent)
{
    ContentDownload download(steps(), [](ContentLibrary::LiveContent) { ADD_FAILURE() << "finished"; });
    int updateChecks = 0;
    download.setUpdateRequired([&] { ++updateChecks; });
    download.begin();
    // The sync succeeds but housekeeping finds no live version. The failure carries the damaged
    // message and asks for no update check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return download.failed(); }, 2000));
    EXPECT_EQ(download.message().toStdString(), ContentError::damaged().description());
    EXPECT_EQ(updateChecks, 0);
}

TEST_F(FirstDownload, RefusalAsksForTheUpdateCheckOncePerAttempt)
{
    syncError = std::make_exception_ptr(ContentError::refused());
    ContentDownload download(steps(), [](ContentLibrary::LiveContent) {});
    int updateChecks = 0;
    download.setUpdateRequired([&] { ++updateChecks; });
    download.begin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return download.failed(); }, 2000));
    EXPECT_EQ(download.message().toStdString(), ContentError::refused().description());
    EXPECT_EQ(updateChecks, 1);

    // The progress of the failed attempt arrives late and is dropped.
    download.report(0.9);
    // The late report must not revive the failed attempt's progress.
    QTest::qWait(20);
    EXPECT_TRUE(download.failed());

    // "重试" shows the bar at 0 at once, then runs a new attempt.
    download.begin();
    // begin clears the failure and resets the fraction to 0 before the new sync runs. The second
    // refusal makes two syncs and two update checks.
    EXPECT_FALSE(download.failed());
    EXPECT_EQ(download.fraction(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return download.failed(); }, 2000));
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(updateChecks, 2);
}

// With the app's hand-over set, a failure trying again cannot mend (damaged
// content, a refusal) goes to the app instead of the screen; any other stays
// on the screen with its Retry, and so does a sync that succeeded.
TEST_F(FirstDownload, HandsOverOnlyWhatTryingAgainCannotMend)
{
    const struct {
        const char* name;
        std::exception_ptr error;
        bool handedOver;
    } cases[] {
        {"damaged", std::make_exception_ptr(ContentError::damaged()), true},
        {"refused", std::make_exception_ptr(ContentError::refused()), true},
        {"offline", std::make_exception_ptr(ContentError::offline("HTTP 503")), false},
        {"manifestChanged", std::make_exception_ptr(ContentError::manifestChanged()), false},
        {"file system", std::make_exception_ptr(std::runtime_error("disk")), false},
        // The sync succeeded but left no live version.
        {"no live version", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sync reads syncError when it runs, so setting it before begin decides the outcome.
        syncError = c.error;
        ContentDownload download(steps(), [](ContentLibrary::LiveContent) { ADD_FAILURE() << "finished"; });
        int updateChecks = 0;
        download.setUpdateRequired([&] { ++updateChecks; });
        std::exception_ptr handed;
        download.setCannotMend([&](std::exception_ptr failure) { handed = std::move(failure); });
        download.begin();
        // Waits for either outcome, a hand-over or a failure on the screen. The next two checks
        // require exactly one of them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed || download.failed(); }, 2000));
        // The no-live-version case carries the damaged message (see above), yet it stays on the
        // screen, unlike a thrown damaged error.
        EXPECT_EQ(handed != nullptr, c.handedOver);
        EXPECT_EQ(download.failed(), !c.handedOver);
        if (handed) {
            // The hand-over passes on the very exception the sync threw.
            EXPECT_EQ(handed, c.error);
        }
        // A refusal asks for the update check either way.
        EXPECT_EQ(updateChecks, std::string(c.name) == "refused" ? 1 : 0);
    }
    // retryCannotMend is true for damaged, as in the table, and false for a null failure.
    EXPECT_TRUE(retryCannotMend(std::make_exception_ptr(ContentError::damaged())));
    EXPECT_FALSE(retryCannotMend(nullptr));
}

TEST_F(FirstDownload, ScreenShowsProgressThenTheFailureWithItsButtons)
{
    liveFolder.reset();
    ContentDownload download(steps(), [](ContentLibrary::LiveContent) {});
    // The download is exposed to QML as testDownload. The QML quit callback sets a property that
    // the test reads back.
    engine->rootContext()->setContextProperty("testDownload", &download);
    bool quit = false;
    show("import Pellowmar.FlowUi\nContentDownloadView { download: testDownload; language: \"ja\"; "
         "brandFolder: \"file://" PELLOWMAR_UI_RESOURCES "/Brand\"; quit: () => { quitCalled = true }\n"
         "property bool quitCalled: false }");
    EXPECT_TRUE(item("downloadWordmark")->property("source").toString().endsWith("/wordmark-ja.png"));
    EXPECT_TRUE(item("downloadWordmark")->isVisible());
    // Before begin the fill sits at its 2 % floor, 5.6, as downloadBarFill(0) gives.
    EXPECT_DOUBLE_EQ(item("downloadFill")->width(), 5.6);
    EXPECT_TRUE(item("downloadTitle")->isVisible());

    download.begin();
    // With liveFolder reset, the sync succeeds but finds no live version, so the attempt fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return download.failed(); }, 2000));
    settle();
    EXPECT_FALSE(item("downloadBar")->isVisible());
    EXPECT_TRUE(item("downloadFailedTitle")->isVisible());
    EXPECT_EQ(item("downloadMessage")->property("text").toString(), download.message());
    click("downloadQuit");
    quit = root->property("quitCalled").toBool();
    EXPECT_TRUE(quit);
    click("downloadRetry");
    // Retry starts a second attempt. Its sync counts itself before its first wait, so syncs is 2
    // once the click settles.
    EXPECT_EQ(syncs, 2);
}

} // namespace
} // namespace pellowmar
