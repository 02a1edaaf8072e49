// The rules of a locate run at its edges: the second look that disagrees with
// the first, a story's exchanged pair adopted from the desktop, the stage kept
// watched after covered widgets, a store failure after the stage was placed,
// the end of the run that an upgrade asked for, and what the progress page
// reads while a run goes on.
#include "model/model-state.h"
#include "stage/stage-player.h"
#include "store/app-upgrade-journal.h"
#include "store/published-desktop.h"
#include "tests/model/locate-desk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pellowmar {
namespace {

using test::LocateDesk;
using test::alpha2x2;

const FlowFailure changed {GalleryAlignmentError(GalleryAlignmentError::Changed {})};
const FlowFailure wrongSize {GalleryAlignmentError(GalleryAlignmentError::Size {})};

// The desktop changes between the first look of a run and the second.
struct SecondLookCase {
    const char* name;
    std::function<void(LocateDesk&)> change;
    FlowFailure failure;
};

void PrintTo(const SecondLookCase& c, std::ostream* out) { *out << c.name; }

class SecondLook : public ::testing::TestWithParam<SecondLookCase> {};

TEST_P(SecondLook, thatDisagreesWithTheFirstFailsTheRun)
{
    LocateDesk desk;
    desk.onInventory = [&desk](int inventory) {
        if (inventory == 2)
            GetParam().change(desk);
    };
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_EQ(model->state().failure, GetParam().failure);
    EXPECT_FALSE(model->state().located);
    EXPECT_EQ(model->state().page, AppPage::LocateError);
    EXPECT_EQ(desk.inventories, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondLook,
    ::testing::Values(
        SecondLookCase {"anotherSlotConfigured", [](LocateDesk& desk) { desk.configuredSlots = {0, 1, 2, 5}; },
            changed},
        SecondLookCase {"twoWidgetsExchanged", [](LocateDesk& desk) { desk.screenOrder = {1, 0, 2, 3}; }, changed},
        SecondLookCase {"widgetsOfAnotherSizeThanTheyDrewAt", [](LocateDesk& desk) { desk.tileSide = 150; },
            wrongSize}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that does not publish finds the widgets in `screenOrder`.
struct AlignmentCase {
    const char* name;
    DesktopComposition published;
    std::vector<std::int64_t> screenOrder;
    std::vector<std::int64_t> scenes;
    bool draftReset;
};

void PrintTo(const AlignmentCase& c, std::ostream* out) { *out << c.name; }

class SceneAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(SceneAlignment, adoptsOnlyAStorysExchangedPair)
{
    const AlignmentCase& c = GetParam();
    LocateDesk desk;
    desk.published
        = desk.fixture.store.publish(PublishedDesktop {Uuid::random(), c.published, Date::now(), 3, std::nullopt});
    desk.screenOrder = c.screenOrder;
    const auto model = desk.start();
    const DesktopDraft before = model->state().draft;
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    EXPECT_EQ(s.failure, std::nullopt);
    ASSERT_TRUE(s.publication);
    EXPECT_EQ(s.publication->composition.scenes, c.scenes);
    EXPECT_EQ(s.publication->widgetOrder, c.screenOrder);
    EXPECT_EQ(desk.fixture.store.loadPublication()->publication, *s.publication);
    if (c.draftReset) {
        // The draft shows what the desktop shows, and is saved.
        EXPECT_EQ(s.draft, (DesktopDraft {c.published.performer, c.published.grid,
                               {c.scenes.begin(), c.scenes.end()}, {}, {}}));
        ASSERT_TRUE(desk.fixture.store.loadDraft());
        EXPECT_EQ(desk.fixture.store.loadDraft()->performer, c.published.performer);
    } else {
        EXPECT_EQ(s.draft, before);
    }
}

// The test story tells 21, 22, 23, 24 on 2 x 2; its first two may change places.
const DesktopComposition story2x2 {"story", {2, 2}, {21, 22, 23, 24}};

INSTANTIATE_TEST_SUITE_P(Cases, SceneAlignment,
    ::testing::Values(AlignmentCase {"aStorysPairExchanged", story2x2, {1, 0, 2, 3}, {22, 21, 23, 24}, true},
        AlignmentCase {"aStorysFixedCellsExchanged", story2x2, {0, 1, 3, 2}, {21, 22, 23, 24}, false},
        AlignmentCase {"aFreePerformersCellsExchanged", alpha2x2, {1, 0, 2, 3}, {1, 2, 3, 4}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// After a run fails, the stage placed before it is watched again only when
// the widgets were covered.
struct AfterFailureCase {
    const char* name;
    std::function<void(LocateDesk&)> spoil;
    std::function<void(LocateDesk&)> mend;
    bool watched;
};

void PrintTo(const AfterFailureCase& c, std::ostream* out) { *out << c.name; }

class AfterAFailedRun : public test::LocatedDesk, public ::testing::WithParamInterface<AfterFailureCase> {};

TEST_P(AfterAFailedRun, theEarlierStageIsWatchedOnlyWhenTheWidgetsWereCovered)
{
    GetParam().spoil(desk);
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_FALSE(model->state().located);
    EXPECT_EQ(model->state().page, AppPage::LocateError);
    GetParam().mend(desk);
    const int inventories = desk.inventories;
    // A dozen seconds of following, a tick a second.
    for (int second = 0; second < 12; ++second) {
        desk.fixture.clock->advance(1);
        ASSERT_TRUE(desk.settled(*model));
    }
    EXPECT_EQ(model->state().located, GetParam().watched);
    EXPECT_EQ(model->desktop().isPlaying(), GetParam().watched);
    // Uncovered where they stood, the widgets need no new look: the stage
    // plays on and the error page gives way to the main page.
    EXPECT_EQ(desk.inventories, inventories);
    EXPECT_EQ(model->state().page, GetParam().watched ? AppPage::Desktop : AppPage::LocateError);
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterAFailedRun,
    ::testing::Values(AfterFailureCase {"coveredWidgets", [](LocateDesk& desk) { desk.covered = true; },
                          [](LocateDesk& desk) { desk.covered = false; }, true},
        AfterFailureCase {"aWidgetMissing", [](LocateDesk& desk) { desk.failInventory = true; },
            [](LocateDesk& desk) { desk.failInventory = false; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A check that failed only on the cover with no stage placed before it to
// follow (a placement, a start's check, a relocation after the stage was
// lost): the widgets found under the cover are watched every second, and once
// uncovered the same check runs again by itself and the stage plays.
struct CheckAgainCase {
    const char* name;
    bool pending; // an arrangement waits to be placed
    std::function<void(PellowmarModel&)> check;
    AppPage failedPage;
    std::optional<std::string> notice;
    // The runs the check makes before it waits: a start's check retries
    // three times on its own (at once, on this desk).
    int runs = 1;
};

void PrintTo(const CheckAgainCase& c, std::ostream* out) { *out << c.name; }

class CheckAgainOnceUncovered : public ::testing::TestWithParam<CheckAgainCase> {
protected:
    void SetUp() override
    {
        if (GetParam().pending)
            desk.fixture.store.savePendingComposition(pending);
        model = desk.start();
        desk.covered = true;
        GetParam().check(*model);
        ASSERT_TRUE(test::runUntil([&] { return desk.captures == GetParam().runs && desk.settled(*model); }));
        ASSERT_NO_FATAL_FAILURE(expectCovered());
    }

    void expectCovered()
    {
        const ModelState& s = model->state();
        ASSERT_TRUE(s.failure);
        EXPECT_TRUE(s.failure->coveredTiles());
        EXPECT_FALSE(s.located);
        EXPECT_EQ(s.page, GetParam().failedPage);
    }

    // Seconds of the injected clock, one at a time, each followed by what
    // it started.
    void wait(int seconds)
    {
        for (int second = 0; second < seconds; ++second) {
            desk.fixture.clock->advance(1);
            ASSERT_TRUE(desk.settled(*model));
        }
    }

    const DesktopComposition pending {"alpha", {2, 2}, {4, 3, 2, 1}};
    LocateDesk desk;
    std::unique_ptr<PellowmarModel> model;
};

TEST_P(CheckAgainOnceUncovered, runsTheCheckAgainByItselfAndPlays)
{
    const int captures = desk.captures;
    const int queries = desk.windowQueries;
    for (int second = 1; second <= 20; ++second) {
        ASSERT_NO_FATAL_FAILURE(wait(1));
        ASSERT_NO_FATAL_FAILURE(expectCovered()) << second << " s";
    }
    EXPECT_EQ(desk.windowQueries - queries, 20);
    EXPECT_EQ(desk.captures, captures);

    desk.covered = false;
    ASSERT_NO_FATAL_FAILURE(wait(1));
    const ModelState& s = model->state();
    EXPECT_TRUE(s.located);
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_TRUE(model->desktop().isPlaying());
    EXPECT_TRUE(desk.overlay->visible);
    EXPECT_EQ(s.page, AppPage::Desktop);
    EXPECT_GT(desk.captures, captures);
    if (GetParam().notice) {
        EXPECT_EQ(s.notice, GetParam().notice);
    }
    if (GetParam().pending) {
        ASSERT_TRUE(s.publication);
        EXPECT_EQ(s.publication->composition, pending);
        EXPECT_EQ(s.pendingComposition, std::nullopt);
    }
    // Then the stage is followed as any placed one.
    const int afterPlacement = desk.windowQueries;
    wait(10);
    EXPECT_EQ(desk.windowQueries - afterPlacement, 2);
}

const CheckAgainCase placementCheck {
    "placement", true, [](PellowmarModel& model) { model.placementDone(); }, AppPage::LocateError, "已应用到桌面"};
const CheckAgainCase relocationCheck {
    "relocation", false, [](PellowmarModel& model) { model.relocate(); }, AppPage::LocateError, "位置已更新"};
const CheckAgainCase startsCheck {"startsCheck", false,
    [](PellowmarModel& model) { model.locate(LocateKind::of(LocateReason::Launch)); }, AppPage::Desktop, std::nullopt, 4};

INSTANTIATE_TEST_SUITE_P(Cases, CheckAgainOnceUncovered, ::testing::Values(placementCheck, startsCheck, relocationCheck),
    [](const auto& info) { return std::string(info.param.name); });

// The checks the user asked for, which end on the error page.
class CheckAgainFromTheErrorPage : public CheckAgainOnceUncovered {};

// Retry stays for the impatient: pressed while the widgets are still
// covered, it fails the same way and the watch goes on.
TEST_P(CheckAgainFromTheErrorPage, aRetryUnderTheCoverKeepsTheWatch)
{
    wait(3);
    model->locate(model->state().lastKind);
    ASSERT_TRUE(desk.settled(*model));
    ASSERT_NO_FATAL_FAILURE(expectCovered());
    wait(3);
    desk.covered = false;
    wait(1);
    EXPECT_TRUE(model->state().located);
    EXPECT_TRUE(model->desktop().isPlaying());
}

// A user who leaves the error page for another way on (the placement guide,
// the editor) is left to it: uncovering starts nothing by itself.
TEST_P(CheckAgainFromTheErrorPage, leavingTheErrorPageEndsTheWatch)
{
    model->showPlacementGuide();
    const AppPage guide = model->state().page;
    ASSERT_NE(guide, AppPage::LocateError);
    wait(2);
    desk.covered = false;
    const int captures = desk.captures;
    wait(10);
    EXPECT_EQ(desk.captures, captures);
    EXPECT_FALSE(model->state().located);
    EXPECT_EQ(model->state().page, guide);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckAgainFromTheErrorPage, ::testing::Values(placementCheck, relocationCheck),
    [](const auto& info) { return std::string(info.param.name); });

// A run the user did not start (a launch retry, a monitor run), begun while
// the locate error page shows: the progress page shows while it runs.
class FromTheErrorPage : public ::testing::TestWithParam<LocateReason> {
protected:
    void SetUp() override
    {
        desk.failInventory = true;
        model->relocate();
        ASSERT_TRUE(desk.settled(*model));
        ASSERT_EQ(model->state().page, AppPage::LocateError);
    }

    void runAgain()
    {
        model->locate(LocateKind::of(GetParam()));
        EXPECT_EQ(model->state().page, AppPage::Locating);
        ASSERT_TRUE(desk.settled(*model));
    }

    LocateDesk desk;
    std::unique_ptr<PellowmarModel> model = desk.start();
};

TEST_P(FromTheErrorPage, aRunThatFindsTheWidgetsEndsOnTheMainPage)
{
    desk.failInventory = false;
    runAgain();
    EXPECT_TRUE(model->state().located);
    EXPECT_EQ(model->state().page, AppPage::Desktop);
}

// Failing, it gives back the error page rather than leaving the progress page
// with nothing running; begun on another page, it leaves the page alone.
TEST_P(FromTheErrorPage, aRunThatFailsGivesBackTheErrorPage)
{
    runAgain();
    EXPECT_EQ(model->state().page, AppPage::LocateError);
    EXPECT_TRUE(model->state().failure);
    EXPECT_FALSE(model->state().busy);

    model->openPage(AppPage::Settings);
    model->locate(LocateKind::of(GetParam()));
    ASSERT_TRUE(desk.settled(*model));
    EXPECT_EQ(model->state().page, AppPage::Settings);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FromTheErrorPage, ::testing::Values(LocateReason::Launch, LocateReason::Monitor),
    [](const auto& info) { return std::string(info.param == LocateReason::Launch ? "launch" : "monitor"); });

TEST(LocateRun, aStoreFailureAfterTheStageWasPlacedFailsTheRun)
{
    LocateDesk desk;
    const DesktopComposition pending {"alpha", {2, 2}, {4, 3, 2, 1}};
    desk.fixture.store.savePendingComposition(pending);
    const auto model = desk.start();
    ASSERT_EQ(model->state().draft.grid, pending.grid);
    // A folder that is not empty stands where the pending file was: removing
    // it at the end of the run fails.
    const std::filesystem::path file = desk.fixture.store.pendingCompositionURL();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "kept");
    model->placementDone();
    ASSERT_TRUE(desk.settled(*model));

    const ModelState& s = model->state();
    ASSERT_TRUE(s.failure);
    EXPECT_EQ(s.failure->kind(), FailureKind::Other);
    EXPECT_EQ(s.page, AppPage::LocateError);
    EXPECT_FALSE(s.located);
    EXPECT_TRUE(s.needsRelocation);
    // The stage had been laid over the widgets; the failure hid it.
    EXPECT_FALSE(desk.overlay->frames.empty());
    EXPECT_FALSE(desk.overlay->visible);
    // What was published before the failure stays published.
    ASSERT_TRUE(s.publication);
    EXPECT_EQ(s.publication->composition, pending);
    EXPECT_EQ(s.pendingComposition, pending);
}

TEST(LocateRun, theRunAnUpgradeAskedForEndsTheReplacement)
{
    LocateDesk desk;
    desk.fixture.useLibrary();
    AppUpgradeJournal journal;
    journal.recovery = AppUpgradeJournal::Recovery {
        bytesOf(R"({"composition":{"performer":"gone","grid":{"rows":2,"columns":2}}})"), std::nullopt};
    desk.fixture.store.saveUpgradeJournal(journal);
    // The user's draft of another performer survives the replacement.
    const DesktopDraft draft {"beta", {2, 2}, {11, 12, 13, 14}, {}, {}};
    desk.fixture.store.saveDraft(draft);
    const auto model = desk.start();
    ASSERT_TRUE(model->automaticUpgradeReplacement());
    ASSERT_EQ(model->state().pendingComposition, alpha2x2);
    ASSERT_EQ(model->state().page, AppPage::Desktop);

    model->locate(LocateKind::of(LocateReason::Content));
    ASSERT_TRUE(desk.settled(*model));
    const ModelState& s = model->state();
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_FALSE(model->automaticUpgradeReplacement());
    EXPECT_EQ(desk.fixture.store.loadUpgradeJournal().recovery, std::nullopt);
    EXPECT_EQ(s.pendingComposition, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(desk.fixture.store.pendingCompositionURL()));
    EXPECT_EQ(s.draft, draft);
    EXPECT_EQ(s.page, AppPage::Desktop);
    EXPECT_EQ(s.notice, "已应用到桌面");
    // Performers the old arrangement used may go now.
    EXPECT_TRUE(test::runUntil([&] { return desk.fixture.contentHooks->prunes == 1; }));
}

TEST(LocateRun, theProgressPageReadsOnlyTheSlotsOfThisDesktop)
{
    LocateDesk desk;
    desk.holdCapture = true;
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(test::runUntil([&] { return desk.captures == 1; }));
    // The host reported slot 7 too, which this desktop does not have.
    EXPECT_EQ(model->state().identifiedSlots, (std::set<int> {0, 1, 2, 3}));
    EXPECT_EQ(model->state().confirmedScenes, std::set<int> {});
    EXPECT_EQ(model->detectionStatusText(), QString("识别编号与排列 · 4 / 4"));

    // The second look confirms the scenes it recognised, within the desktop.
    desk.holdCapture = false;
    desk.onInventory = [&desk](int inventory) { desk.holdCapture = inventory == 2; };
    ASSERT_TRUE(test::runUntil([&] { return desk.captures == 2; }));
    EXPECT_EQ(model->state().detectionStep, DetectionStep::Scenes);
    EXPECT_EQ(model->state().confirmedScenes, std::set<int> {1});
    EXPECT_EQ(model->detectionStatusText(), QString("核对场景画面 · 1 / 4"));

    // A run that was cancelled hears nothing more of its capture.
    model->cancelLocate();
    desk.lastProgress(GalleryScanProgress {{0}, {0, 1, 2, 3}});
    EXPECT_EQ(model->state().identifiedSlots, (std::set<int> {0, 1, 2, 3}));
    EXPECT_EQ(model->state().confirmedScenes, std::set<int> {1});
    desk.holdCapture = false;
    ASSERT_TRUE(desk.settled(*model));
}

} // namespace
} // namespace pellowmar
