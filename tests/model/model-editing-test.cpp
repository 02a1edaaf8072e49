// The home page's everyday actions on the model: choosing performers (and
// loading their files), filling and reordering cells, choosing grids,
// reverting, and moving between pages.
#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "content-store/content-error.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "model/updater-hooks.h"
#include "stage/stage-player.h"
#include "store/published-desktop.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pellowmar {
namespace {

using Cells = std::vector<std::optional<std::int64_t>>;
using test::ModelFixture;

// Wraps a composition as a published desktop with a fresh random id, the current time and the
// current schema, leaving the last optional field empty; the tests that use it care only about the
// composition.
PublishedDesktop publicationOf(DesktopComposition composition)
{
    return {Uuid::random(), std::move(composition), Date::now(), PublishedDesktop::currentSchema, std::nullopt};
}

// Stands in for the updater and only counts how often the model asks for an update check; it
// offers no view object. Tests read checks to see whether a refused performer or a failed load
// asked for an update.
struct CountingUpdater final : UpdaterHooks {
    int checks = 0;
    void checkForUpdates() override { ++checks; }
    QObject* viewObject() const override { return nullptr; }
};

// Choosing beta replaces alpha's cells with beta's scenes 11 to 14 in listing order, saves the
// selection in the store and writes the draft state file; choosing story afterwards leaves a
// notice about its swappable pairs.
TEST(ModelEditing, choosingAPerformerSwitchesTheDraftAndRemembersIt)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    model->selectPerformer(QString("beta"));
    EXPECT_EQ(model->state().draft.performer, "beta");
    EXPECT_EQ(draftCells(model->state().draft), (Cells {11, 12, 13, 14}));
    EXPECT_EQ(fixture.store.loadSelection(), "beta");
    EXPECT_TRUE(fixture.readState(SharedStore::draftName));
    model->selectPerformer(QString("story"));
    EXPECT_EQ(model->state().notice, "拖动带 ⇄ 的两格互换顺序，其他格固定");
}

// Every refusal here keeps the draft equal to its copy taken before: an unknown performer only
// sets a notice, a scene id no performer has (99) keeps the scene dialog open, and a link to an
// unknown performer returns false.
TEST(ModelEditing, anUnknownPerformerOrSceneChangesNothing)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    const DesktopDraft before = model->state().draft;
    model->selectPerformer(QString("nobody"));
    EXPECT_EQ(model->state().notice, "出演不支持这个排列");
    EXPECT_EQ(model->state().draft, before);
    ASSERT_TRUE(model->openScenePicker(0));
    model->chooseScene(99);
    EXPECT_EQ(model->currentDialog(), AppDialog::Scenes);
    EXPECT_EQ(model->state().draft, before);
    EXPECT_FALSE(model->openPerformerLink(QString("nobody")));
}

// delta lists only 2x2 while the grid is set to 1x2, which alpha lists, so delta is refused and
// alpha stays; beta is accepted on the same grid because of its opening grid.
TEST(ModelEditing, aPerformerThatCannotShowTheGridIsRefused)
{
    ModelFixture fixture;
    Json delta = test::documentListing("delta", 3, {31, 32, 33, 34});
    delta["layouts"] = {"2x2"};
    fixture.addPerformer(delta);
    const auto model = fixture.start();
    model->selectLayout(1, 2);
    ASSERT_EQ(model->state().draft.grid, (GridSize {1, 2}));
    // delta, without an opening grid or a story, cannot show 1 x 2.
    model->selectPerformer(QString("delta"));
    EXPECT_EQ(model->state().notice, "出演不支持这个排列");
    EXPECT_EQ(model->state().draft.performer, "alpha");
    // beta has an opening grid and passes whatever the grid.
    model->selectPerformer(QString("beta"));
    EXPECT_EQ(model->state().draft.performer, "beta");
}

// The fourth listing argument puts future into awaitingUpdate once the library is in use;
// selecting it sets the update notice, asks the updater exactly once and leaves the draft as it
// was.
TEST(ModelEditing, aPerformerAwaitingAnUpdateAsksForOne)
{
    ModelFixture fixture;
    fixture.addPerformer(test::documentListing("future", 3, {41}, {"teleport@9"}));
    fixture.useLibrary();
    const auto model = fixture.start();
    auto updater = std::make_shared<CountingUpdater>();
    model->setUpdater(updater);
    ASSERT_EQ(model->state().awaitingUpdate.size(), 1u);
    const DesktopDraft before = model->state().draft;
    model->selectPerformer(QString("future"));
    EXPECT_EQ(model->state().notice, "更新 pellowmar 后即可使用这位出演");
    EXPECT_EQ(updater->checks, 1);
    EXPECT_EQ(model->state().draft, before);
}

// While the picker is open a selection only moves pickerPerformer; the draft takes the performer
// on confirm, which also closes the dialog and clears the mark.
TEST(ModelEditing, thePickerOnlyMarksUntilConfirmed)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    model->openPerformerPicker();
    ASSERT_EQ(model->currentDialog(), AppDialog::Performers);
    EXPECT_EQ(model->state().pickerPerformer->id, "alpha");
    model->selectPerformer(QString("beta"));
    EXPECT_EQ(model->state().pickerPerformer->id, "beta");
    EXPECT_EQ(model->state().draft.performer, "alpha");
    model->confirmPickedPerformer();
    EXPECT_EQ(model->currentDialog(), std::nullopt);
    EXPECT_EQ(model->state().pickerPerformer, std::nullopt);
    EXPECT_EQ(model->state().draft.performer, "beta");
}

TEST(ModelEditing, aPerformerLinkOpensThePickerOnThatPerformer)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    EXPECT_TRUE(model->openPerformerLink(QString("story")));
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_EQ(model->currentDialog(), AppDialog::Performers);
    EXPECT_EQ(model->state().pickerPerformer->id, "story");
}

// The picker opened on slot 2, so scene 6 replaces the third cell: {1,2,3,4} becomes {1,2,6,4}.
// The reorder from 0 to 3 moves the first cell to the end and shifts the rest left, giving
// {2,6,4,1}, with the picker slot following the moved cell to 3.
TEST(ModelEditing, choosingAndMovingScenes)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    ASSERT_TRUE(model->openScenePicker(2));
    model->chooseScene(6);
    EXPECT_EQ(draftCells(model->state().draft), (Cells {1, 2, 6, 4}));
    EXPECT_EQ(model->currentDialog(), std::nullopt);
    EXPECT_EQ(model->state().notice, "场景已换成a6");
    EXPECT_EQ(model->state().highlightedSlot, 2);

    // Clicks are switched on only here, so the single Select tone recorded belongs to the reorder.
    fixture.clicks->enabled = true;
    EXPECT_TRUE(model->swapScenes(0, 3));
    EXPECT_EQ(draftCells(model->state().draft), (Cells {2, 6, 4, 1}));
    EXPECT_EQ(model->state().pickerSlot, 3);
    EXPECT_EQ(model->state().notice, "场景顺序已更新");
    EXPECT_EQ(fixture.clicks->played, std::vector<ClickTone> {ClickTone::Select});

    // Nothing moves behind an open dialog or on another page.
    model->openPerformerPicker();
    EXPECT_FALSE(model->swapScenes(0, 1));
}

// A story starts on its own scenes 21 to 24; cells 0 and 2 are not a listed pair and are refused,
// while 0 and 1 are the story's one pair and swap to {22,21,23,24}.
TEST(ModelEditing, aStoryRefusesPickingAndOnlySwapsItsPairs)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    model->selectPerformer(QString("story"));
    EXPECT_FALSE(model->openScenePicker(0));
    EXPECT_EQ(model->state().notice, "故事的场景与顺序已固定");
    EXPECT_FALSE(model->swapScenes(0, 2));
    EXPECT_EQ(model->state().notice, "只有带 ⇄ 的两格可以互换，其他格已恢复原场景");
    EXPECT_TRUE(model->swapScenes(0, 1));
    EXPECT_EQ(draftCells(model->state().draft), (Cells {22, 21, 23, 24}));
}

// The saved 3x3 draft has nine cells; shrinking to 2x2 keeps all nine in the bank and reports 4 of
// 4 filled, so going back to 3x3 restores the same nine cells. 2x5 is not among alpha's layouts
// and leaves the grid at 3x3.
TEST(ModelEditing, aGridChangeKeepsWhatFitsAndShowsTheCount)
{
    ModelFixture fixture;
    fixture.store.saveDraft(DesktopDraft {"alpha", {3, 3}, {1, 2, 3, 4, 5, 6, 1, 2, 3}, {}, {}});
    const auto model = fixture.start();
    model->selectLayout(2, 2);
    EXPECT_EQ(model->state().draft.bank.size(), 9u);
    EXPECT_EQ(model->state().notice, "2 行 × 2 列 · 已填 4 / 4");
    model->selectLayout(3, 3);
    EXPECT_EQ(draftCells(model->state().draft), (Cells {1, 2, 3, 4, 5, 6, 1, 2, 3}));
    model->selectLayout(2, 5);
    EXPECT_EQ(model->state().draft.grid, (GridSize {3, 3}));
}

// The publication is 2x2, so a 2x3 draft no longer matches the placed widgets: the model asks for
// a layout review and a relocation, forgets the location and stops the stage.
TEST(ModelEditing, aGridChangeUnderAPublicationTakesTheStageOff)
{
    ModelFixture fixture;
    fixture.store.publish(publicationOf({"alpha", {2, 2}, {1, 2, 3, 4}}));
    const auto model = fixture.start();
    model->selectLayout(2, 3);
    EXPECT_TRUE(model->state().layoutReviewRequired);
    EXPECT_TRUE(model->state().needsRelocation);
    EXPECT_FALSE(model->state().located);
    EXPECT_FALSE(model->desktop().isPlaying());
}

// The publication shows {4,3,2,1} while a pending composition holds {1,2,3,4}; reverting after a
// performer change returns to the publication, clears the choices and drops the pending
// composition from both the state and the store.
TEST(ModelEditing, revertingReturnsToThePublicationAndDropsThePending)
{
    ModelFixture fixture;
    const DesktopComposition shown {"alpha", {2, 2}, {4, 3, 2, 1}};
    fixture.store.publish(publicationOf(shown));
    fixture.store.savePendingComposition({"alpha", {2, 2}, {1, 2, 3, 4}});
    const auto model = fixture.start();
    model->selectPerformer(QString("beta"));
    model->revertDraft();
    EXPECT_TRUE(draftMatches(model->state().draft, shown));
    EXPECT_TRUE(model->state().draft.choices.empty());
    EXPECT_EQ(model->state().pendingComposition, std::nullopt);
    EXPECT_EQ(fixture.store.loadPendingComposition(), std::nullopt);
    EXPECT_EQ(model->state().notice, std::nullopt);
}

// A performer whose files are downloaded on demand.
class ModelLoading : public ::testing::Test {
protected:
    // useLibrary writes a manifest of the content folder, so the model starts with only one
    // performer in its cast and the others must be installed on demand.
    void SetUp() override
    {
        fixture.useLibrary();
        model = fixture.start();
        ASSERT_EQ(model->cast().size(), 1u);
    }
    ModelFixture fixture;
    std::unique_ptr<PellowmarModel> model;
};

// Progress 0.3 arrives after 0.6, yet the model is expected to settle on 0.6; the performer
// becomes the draft's only after release, when the scene files are ready.
TEST_F(ModelLoading, aChosenPerformerLoadsWithProgressAndBecomesReady)
{
    model->selectPerformer(QString("beta"));
    EXPECT_EQ(model->state().loadingPerformer->id, "beta");
    EXPECT_FALSE(model->sceneFilesReady());
    ASSERT_TRUE(test::runUntil([&] { return fixture.contentHooks->installs.size() == 1; }));
    auto& install = fixture.contentHooks->installs[0];
    install.progress(0.6);
    install.progress(0.3);
    ASSERT_TRUE(test::runUntil([&] { return model->state().performerProgress == 0.6; }));
    install.release();
    ASSERT_TRUE(test::runUntil([&] { return model->sceneFilesReady(); }));
    EXPECT_EQ(model->state().loadingPerformer, std::nullopt);
    EXPECT_FALSE(model->performerLoadRunning());
    EXPECT_EQ(model->state().draft.performer, "beta");
}

// story is selected while beta's install still waits; releasing beta afterwards must neither add
// beta to the cast nor report its 0.9 progress, since the model now loads story.
TEST_F(ModelLoading, anOlderLoadNeverLands)
{
    model->selectPerformer(QString("beta"));
    ASSERT_TRUE(test::runUntil([&] { return fixture.contentHooks->installs.size() == 1; }));
    model->selectPerformer(QString("story"));
    // The second load waits for the gate the first still holds.
    auto first = fixture.contentHooks->installs[0];
    first.progress(0.9);
    first.release();
    ASSERT_TRUE(test::runUntil([&] { return fixture.contentHooks->installs.size() == 2; }));
    test::spinFor(300);
    EXPECT_FALSE(model->cast().contains("beta"));
    EXPECT_EQ(model->state().performerProgress, 0);
    EXPECT_EQ(model->state().loadingPerformer->id, "story");
    fixture.contentHooks->installs[1].release();
    ASSERT_TRUE(test::runUntil([&] { return model->cast().contains("story"); }))
        << model->state().performerLoadError.value_or("no error");
    EXPECT_EQ(model->state().draft.performer, "story");
}

// The injected refusal makes the first install throw; the model keeps beta as the loading
// performer with its error, stops running the load and asks the updater once.
TEST_F(ModelLoading, aFailedLoadKeepsThePerformerWithItsError)
{
    auto updater = std::make_shared<CountingUpdater>();
    model->setUpdater(updater);
    model->selectPerformer(QString("beta"));
    ASSERT_TRUE(test::runUntil([&] { return fixture.contentHooks->installs.size() == 1; }));
    fixture.contentHooks->installFailure = std::make_exception_ptr(ContentError::refused());
    fixture.contentHooks->installs[0].release();
    ASSERT_TRUE(test::runUntil([&] { return model->state().performerLoadError.has_value(); }));
    EXPECT_EQ(model->state().loadingPerformer->id, "beta");
    EXPECT_FALSE(model->performerLoadRunning());
    EXPECT_EQ(updater->checks, 1);
    // Another try starts a new load.
    model->loadCurrentPerformerIfNeeded();
    EXPECT_TRUE(model->performerLoadRunning());
    EXPECT_EQ(model->state().performerLoadError, std::nullopt);
}

// A load that fails on the disk says what kind of trouble it was, never the
// system's own words or the user's folders.
TEST_F(ModelLoading, aLoadThatFailsOnTheDiskSaysOnlyWhatKindOfTroubleItWas)
{
    model->selectPerformer(QString("beta"));
    ASSERT_TRUE(test::runUntil([&] { return fixture.contentHooks->installs.size() == 1; }));
    // The error carries an operation, a path and ENOSPC, but the model is expected to show only
    // the fixed out-of-space text in its current language.
    fixture.contentHooks->installFailure
        = std::make_exception_ptr(FileError("write", "/home/someone/.local/share/pellowmar/beta", ENOSPC));
    fixture.contentHooks->installs[0].release();
    ASSERT_TRUE(test::runUntil([&] { return model->state().performerLoadError.has_value(); }));
    EXPECT_EQ(model->state().performerLoadError, Copy::text("磁盘空间不足", model->state().language));
}

// Confirming starts beta's load, reopening the picker stops it, and closing the dialog without a
// new choice starts it again for the draft's performer.
TEST_F(ModelLoading, closingThePickerLoadsTheDraftsPerformer)
{
    model->openPerformerPicker();
    model->selectPerformer(QString("beta"));
    model->confirmPickedPerformer();
    EXPECT_TRUE(model->performerLoadRunning());
    model->openPerformerPicker();
    EXPECT_FALSE(model->performerLoadRunning());
    model->closeDialog();
    EXPECT_TRUE(model->performerLoadRunning());
}

// After the model is destroyed, the install's token reads cancelled; the late progress, the
// release and the event spin must pass without touching the model, so reaching SUCCEED is the
// check.
TEST_F(ModelLoading, aModelThatIsGoneIgnoresItsLoad)
{
    model->selectPerformer(QString("beta"));
    ASSERT_TRUE(test::runUntil([&] { return fixture.contentHooks->installs.size() == 1; }));
    auto install = fixture.contentHooks->installs[0];
    EXPECT_FALSE(install.token.isCancelled());
    model.reset();
    // The install hears of it and can stop.
    EXPECT_TRUE(install.token.isCancelled());
    install.progress(0.5);
    install.release();
    test::spinFor(300);
    SUCCEED();
}

} // namespace
} // namespace pellowmar
