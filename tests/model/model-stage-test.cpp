// Applying, continuing after placement and permission, play and pause, the
// overlay panel laid by the placement, and the system's notifications, on the
// scripted 2 x 2 desktop.
#include "detection/gallery-alignment-error.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "model/user-settings.h"
#include "stage/stage-player.h"
#include "store/published-desktop.h"
#include "tests/model/locate-desk.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using test::LocateDesk;
using test::LocatedDesk;
using test::ModelFixture;
using test::alpha2x2;

// The union of the four widget frames of the desk.
constexpr Rect gridFrame {100, 100, 350, 350};

// The fixture has already located the desk, so exactly one panel exists before this body runs. The
// second half checks that another relocate hides the panel while it runs and then reuses that
// panel instead of making a second one, without moving the stage's round.
TEST_F(LocatedDesk, thePlacementLaysOnePanelOverTheGridAndShowsItWhilePlaying)
{
    EXPECT_EQ(desk.overlay->made, 1);
    ASSERT_FALSE(desk.overlay->frames.empty());
    // frames holds every frame the panel has been given, and the last one is the frame it has now.
    EXPECT_EQ(desk.overlay->frames.back(), gridFrame);
    EXPECT_TRUE(desk.overlay->visible);
    EXPECT_TRUE(model->desktop().isPlaying());

    // Another run over the same widgets keeps the panel and the round.
    const int round = model->desktop().round();
    model->relocate();
    // The panel is hidden as soon as the run starts, before anything has settled.
    EXPECT_FALSE(desk.overlay->visible);
    // settled drives the run to its end; ASSERT stops the test so the checks below never read a
    // half-finished run.
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_EQ(desk.overlay->made, 1);
    EXPECT_EQ(desk.overlay->frames.back(), gridFrame);
    EXPECT_TRUE(desk.overlay->visible);
    EXPECT_EQ(model->desktop().round(), round);
}

// The desk is still located and played, so the only thing that differs from an ordinary run is the
// panel count, which stays at zero.
TEST(OverlayPanel, isNeverMadeWhenTheServicesAskForNone)
{
    LocateDesk desk;
    desk.drawWidgets();
    // Takes the inputs by hand instead of calling desk.start(), so one service flag can be changed
    // before the model starts.
    ModelStart inputs = desk.inputs();
    inputs.services.presentOverlay = false;
    const auto model = PellowmarModel::start(std::move(inputs));
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_TRUE(model->state().located);
    EXPECT_TRUE(model->desktop().isPlaying());
    EXPECT_EQ(desk.overlay->made, 0);
}

// Pausing writes false to the stored setting, hides the panel and stops the stage; playing again
// reverses all three at once.
TEST_F(LocatedDesk, pauseHidesThePanelAndPlayShowsItAgainWithoutARun)
{
    // The capture count shows that playing again starts no new locate run.
    const int captures = desk.captures;
    model->setLive(false);
    EXPECT_FALSE(model->state().live);
    EXPECT_EQ(settings::live.read(*desk.fixture.defaults), false);
    EXPECT_FALSE(desk.overlay->visible);
    EXPECT_FALSE(model->desktop().isPlaying());

    model->setLive(true);
    EXPECT_TRUE(model->state().live);
    EXPECT_EQ(settings::live.read(*desk.fixture.defaults), true);
    EXPECT_TRUE(desk.overlay->visible);
    EXPECT_TRUE(model->desktop().isPlaying());
    EXPECT_FALSE(model->state().busy);
    // The same count as before the pause: the panel comes back from the earlier run with no new
    // capture.
    EXPECT_EQ(desk.captures, captures);
}

TEST(SetLive, playingWidgetsThatAreNotLocatedLooksForThemFirst)
{
    LocateDesk desk;
    desk.drawWidgets();
    // Stored as paused before start, so the model begins neither live nor located.
    settings::live.write(*desk.fixture.defaults, false);
    const auto model = desk.start();
    model->setLive(true);
    // The run starts inside setLive itself, with Resume as its reason.
    EXPECT_TRUE(model->state().busy);
    EXPECT_EQ(model->state().lastKind, LocateKind::of(LocateReason::Resume));
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_TRUE(model->state().located);
    EXPECT_TRUE(desk.overlay->visible);
}

// A pending arrangement on another grid must be reviewed first, so asking to play leaves live off,
// stored or not, and only sets the notice to the apply hint.
TEST(SetLive, withAChangedGridWaitingForReviewOnlyGivesTheHint)
{
    LocateDesk desk;
    settings::live.write(*desk.fixture.defaults, false);
    desk.fixture.store.saveDraft(draftShowing(ModelFixture::alphaOn3x3()));
    // Draft and pending both show alpha on 3 x 3 while the desk is 2 x 2, which is what makes the
    // review required.
    desk.fixture.store.savePendingComposition(ModelFixture::alphaOn3x3());
    const auto model = desk.start();
    ASSERT_TRUE(model->state().layoutReviewRequired);
    model->setLive(true);
    EXPECT_FALSE(model->state().live);
    EXPECT_EQ(settings::live.read(*desk.fixture.defaults), false);
    EXPECT_EQ(model->state().notice, model->applyHint().toStdString());
    EXPECT_FALSE(model->state().busy);
}

// With a pending arrangement that matches the unchanged draft, apply places it and clears it; with
// nothing pending, apply only looks at the desktop again and reports that the position was
// updated.
TEST(Apply, anUnchangedDraftPlacesAMatchingPendingArrangementOrElseLooksAgain)
{
    {
        LocateDesk desk;
        // alpha2x2 is the arrangement of the unchanged draft, so pending and draft match.
        desk.fixture.store.savePendingComposition(alpha2x2);
        const auto model = desk.start();
        model->apply();
        EXPECT_EQ(model->state().lastKind, LocateKind::of(LocateReason::Placement));
        ASSERT_TRUE(desk.settled(*model));
        EXPECT_TRUE(model->state().located);
        EXPECT_EQ(model->state().pendingComposition, std::nullopt);
    }
    LocateDesk desk;
    // Widgets are drawn here but nothing is pending, so apply can only take the relocate path.
    desk.drawWidgets();
    const auto model = desk.start();
    model->apply();
    EXPECT_EQ(model->state().lastKind, LocateKind::relocate(AppPage::Desktop));
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_TRUE(model->state().located);
    EXPECT_EQ(model->state().notice, "位置已更新");
}

TEST(Apply, newScenesOnTheSameGridArePublishedAndConfirmed)
{
    LocateDesk desk;
    // Same performer and grid as the start, with the scenes in reverse order, so only the content
    // differs.
    desk.fixture.store.saveDraft(DesktopDraft {"alpha", {2, 2}, {4, 3, 2, 1}, {}, {}});
    const auto model = desk.start();
    model->apply();
    // A content-only change starts a run with the Content reason instead of a placement.
    EXPECT_EQ(model->state().lastKind, LocateKind::of(LocateReason::Content));
    ASSERT_TRUE(desk.settled(*model));
    const ModelState& s = model->state();
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_TRUE(s.located);
    ASSERT_TRUE(s.publication);
    EXPECT_EQ(s.publication->composition.scenes, (std::vector<std::int64_t> {4, 3, 2, 1}));
    EXPECT_EQ(s.pendingComposition, std::nullopt);
    EXPECT_FALSE(desk.fixture.store.loadPendingComposition());
    // Publishing asks the widgets to reload once.
    EXPECT_EQ(desk.fixture.log->reloads, 1);
    EXPECT_EQ(s.notice, "已应用到桌面");
}

// A grid that differs from the published one sends the person to the placement page and stores the
// pending arrangement, without capturing the screen.
TEST(Apply, aNewGridWaitsForTheWidgetsToBePlaced)
{
    // Something published: the widgets shown are no longer where they belong.
    LocateDesk desk;
    desk.fixture.store.saveDraft(draftShowing(ModelFixture::alphaOn3x3()));
    const auto model = desk.start();
    // The count before apply, to show that apply takes no capture.
    const int captures = desk.captures;
    model->apply();
    EXPECT_EQ(model->state().page, AppPage::Place);
    EXPECT_TRUE(model->state().needsRelocation);
    EXPECT_FALSE(model->state().located);
    EXPECT_EQ(model->state().pendingComposition, ModelFixture::alphaOn3x3());
    EXPECT_EQ(desk.fixture.store.loadPendingComposition(), ModelFixture::alphaOn3x3());
    // Apply only stores and navigates here; no capture is taken until the widgets have been
    // placed.
    EXPECT_EQ(desk.captures, captures);

    // First use: nothing was published, so nothing needs relocating.
    ModelFixture fresh;
    fresh.store.saveDraft(draftShowing(ModelFixture::alphaOn3x3()));
    const auto first = fresh.start();
    first->apply();
    EXPECT_EQ(first->state().page, AppPage::Place);
    // needsRelocation tracks whether an earlier publication exists, not the grid change itself.
    EXPECT_FALSE(first->state().needsRelocation);
}

// Three starting points: nothing pending and no widgets, a pending arrangement, and widgets drawn
// with nothing pending.
TEST(PlacementDone, startsThePlacementOrALookAtTheDesktop)
{
    {
        ModelFixture fresh;
        const auto model = fresh.start();
        model->openPage(AppPage::Place);
        // With nothing pending and nothing drawn, the press only returns to the desktop page and
        // starts no run.
        model->placementDone();
        EXPECT_EQ(model->state().page, AppPage::Desktop);
        EXPECT_FALSE(model->state().busy);
    }
    {
        LocateDesk desk;
        desk.fixture.store.savePendingComposition(alpha2x2);
        const auto model = desk.start();
        model->placementDone();
        EXPECT_EQ(model->state().lastKind, LocateKind::of(LocateReason::Placement));
        // A second press while the run is busy changes nothing.
        const int captures = desk.captures;
        model->placementDone();
        ASSERT_TRUE(desk.settled(*model));
        // Counted from after the first press: the settled run takes two more captures, and the
        // ignored second press adds none.
        EXPECT_EQ(desk.captures, captures + 2);
        EXPECT_TRUE(model->state().located);
    }
    LocateDesk desk;
    desk.drawWidgets();
    const auto model = desk.start();
    model->placementDone();
    // Without a pending arrangement the press falls back to a relocate from the desktop page.
    EXPECT_EQ(model->state().lastKind, LocateKind::relocate(AppPage::Desktop));
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_TRUE(model->state().located);
}

// A run refused for capture permission is remembered with the page it came from; granting
// permission later starts that same run and returns to that page.
TEST(Permission, grantingItOnThePermissionPageContinuesTheRememberedRun)
{
    LocateDesk desk;
    desk.drawWidgets();
    desk.fixture.captureAllowed = false;
    const auto model = desk.start();
    // Starting from Settings makes Settings the page the remembered run returns to.
    model->openPage(AppPage::Settings);
    model->relocate();
    ASSERT_EQ(model->state().page, AppPage::Permission);

    // Still denied: the one permission request is made, the denial is recorded, and no run starts.
    model->continueAfterPermission();
    EXPECT_EQ(desk.fixture.log->captureRequests, 1);
    EXPECT_TRUE(model->state().permissionDenied);
    EXPECT_FALSE(model->state().busy);

    desk.fixture.captureAllowed = true;
    // Now allowed, so the refresh itself continues the remembered relocate.
    model->refreshScreenCapturePermission();
    EXPECT_TRUE(model->state().permission);
    EXPECT_FALSE(model->state().permissionDenied);
    EXPECT_EQ(model->state().lastKind, LocateKind::relocate(AppPage::Settings));
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_TRUE(model->state().located);
    EXPECT_EQ(model->state().page, AppPage::Settings);
}

// Permission granted while no run is waiting is only recorded: becoming active re-reads it, and
// nothing is captured.
TEST(Permission, grantingItOnAnotherPageOnlyRecordsIt)
{
    LocateDesk desk;
    desk.fixture.captureAllowed = false;
    const auto model = desk.start();
    model->refreshScreenCapturePermission();
    EXPECT_FALSE(model->state().permission);
    desk.fixture.captureAllowed = true;
    model->applicationDidBecomeActive();
    EXPECT_TRUE(model->state().permission);
    EXPECT_FALSE(model->state().busy);
    EXPECT_EQ(desk.captures, 0);
}

// Sleep hides the panel and marks the system inactive; after a pause while asleep, waking makes
// the system active again but leaves the stage stopped and the panel hidden.
TEST_F(LocatedDesk, sleepHidesThePanelAndWakingWhilePausedKeepsTheStageStill)
{
    model->suspendForSystemSleep();
    EXPECT_FALSE(desk.overlay->visible);
    EXPECT_FALSE(model->desktop().isSystemActive());

    model->setLive(false);
    model->systemDidBecomeActive();
    EXPECT_TRUE(model->desktop().isSystemActive());
    EXPECT_FALSE(model->desktop().isPlaying());
    EXPECT_FALSE(desk.overlay->visible);
    // Following runs again: a moved widget is noticed at the next tick.
    desk.shiftX = 30;
    desk.fixture.clock->advance(5);
    EXPECT_TRUE(model->state().moving);
}

// Without a pause in between, waking alone plays the stage and shows the panel again, and the desk
// stays located.
TEST_F(LocatedDesk, wakingWhilePlayingShowsTheStageAgain)
{
    model->suspendForSystemSleep();
    model->systemDidBecomeActive();
    EXPECT_TRUE(model->desktop().isPlaying());
    EXPECT_TRUE(desk.overlay->visible);
    EXPECT_TRUE(model->state().located);
}

// The person's Resume tells the system services that they are at the
// desktop; the desktop's sources answer with the wake when that ended the
// last reason to sleep (a lock nothing showed), and the stage plays.
TEST(SystemSleep, thePersonsResumeWakesAStagePausedForALockNothingShows)
{
    LocateDesk desk;
    desk.drawWidgets();
    ModelStart inputs = desk.inputs();
    // Counts the calls to the presence service, which gives the person's Resume.
    int presences = 0;
    // Set right after start, because the callback needs the model that start returns.
    PellowmarModel* running = nullptr;
    inputs.services.userPresent = [&] {
        ++presences;
        // The wake is queued instead of called directly, so it comes after setLive has returned,
        // as a later wake from the system would.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { running->systemDidBecomeActive(); }, Qt::QueuedConnection);
    };
    const auto model = PellowmarModel::start(std::move(inputs));
    running = model.get();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    ASSERT_TRUE(model->desktop().isPlaying());

    model->suspendForSystemSleep();
    model->setLive(false);
    EXPECT_EQ(presences, 0) << "a pause is no sign of the person";
    model->setLive(true);
    EXPECT_EQ(presences, 1);
    // Still asleep here: the stage plays only once the queued wake has run.
    EXPECT_FALSE(model->desktop().isPlaying()) << "played before the wake";
    // Runs the queued wake.
    test::drainEvents();
    EXPECT_TRUE(model->desktop().isSystemActive());
    EXPECT_TRUE(model->desktop().isPlaying());
    EXPECT_TRUE(desk.overlay->visible);
}

// A display change lays the panel again over the same widgets without losing the location.
TEST_F(LocatedDesk, aDisplayChangeLaysThePanelAgainWhereTheWidgetsAre)
{
    // Cleared so the size check counts only the frame the refit lays.
    desk.overlay->frames.clear();
    model->refitOverlay();
    ASSERT_EQ(desk.overlay->frames.size(), 1u);
    EXPECT_EQ(desk.overlay->frames.back(), gridFrame);
    EXPECT_TRUE(model->state().located);
}

TEST_F(LocatedDesk, aGridNoLongerWhollyOnItsDisplayNeedsRelocating)
{
    // A single display that the grid no longer lies wholly within.
    desk.displays = {{1, Rect {0, 0, 400, 1080}}};
    model->refitOverlay();
    EXPECT_FALSE(model->state().located);
    EXPECT_TRUE(model->state().needsRelocation);
    EXPECT_FALSE(desk.overlay->visible);
    ASSERT_TRUE(model->state().failure);
    // The refit reports an alignment failure, unlocates the desk and hides the panel.
    EXPECT_EQ(model->state().failure->kind(), FailureKind::Alignment);

    // A second desk checks that losing every display on a change of space also drops the location.
    LocateDesk gone;
    gone.drawWidgets();
    const auto other = gone.start();
    other->relocate();
    ASSERT_TRUE(gone.settled(*other));
    gone.displays.clear();
    other->activeSpaceDidChange();
    EXPECT_FALSE(other->state().located);
}

// Reduce motion changes only its own state; live and playback stay as they were.
TEST_F(LocatedDesk, aReduceMotionChangeLeavesPlaybackAlone)
{
    *desk.fixture.reduceMotion = true;
    model->accessibilityOptionsDidChange();
    // runUntil is needed because the new option reaches the state after the call returns, not
    // inside it.
    EXPECT_TRUE(test::runUntil([&] { return model->state().reduceMotion; }));
    EXPECT_TRUE(model->state().live);
    EXPECT_TRUE(model->desktop().isPlaying());
}

} // namespace
} // namespace pellowmar
