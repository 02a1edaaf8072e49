// The home page and its dialogs over the fake model, driven with QTest's mouse
// and keys in an offscreen window.
#include "tests/ui/home-states.h"
#include "tests/ui/find-item.h"
#include "tests/ui/view-fixture.h"

#include "content/content-catalog.h"
#include "content/desktop-draft.h"
#include "content/saved-desktop-draft.h"
#include "model/model-state.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

namespace pellowmar::test {
namespace {

// QML the fixture shows: the home page on its own, outside the root view, or the whole root view
// with its dialogs; here the page is given a size and the root view is not.
const char* const homePage = "HomePage {}";
const char* const rootView = "RootView {}";

// Every test starts on the desktop page with a 3 x 3 draft of the first nine scenes; a test that
// needs another draft calls setUpHome again over this one.
class HomeView : public ViewFixture {
protected:
    HomeView()
    {
        model.setPage(AppPage::Desktop);
        setUpHome(model, 3, 3, filledCells(9));
    }

    // The window point of the centre of slot `cell`.
    QPoint slotCentre(int cell) const { return frame(("slot" + std::to_string(cell)).c_str()).center().toPoint(); }
};

TEST_F(HomeView, ColumnsOfTheStandardWindow)
{
    // The page as the root view gives it: 760 x 573 under the toolbar.
    show(homePage, {760, 573});
    // The widths add up to the window: 240 for the left column, a one-point gap, then 519 from x
    // 241 to 760; the 64-high action bar takes the bottom of 573, leaving 509 for both columns.
    EXPECT_EQ(frame("leftColumn"), QRectF(0, 0, 240, 509));
    EXPECT_EQ(frame("rightColumn"), QRectF(241, 0, 519, 509));
    EXPECT_EQ(frame("actionBar"), QRectF(0, 509, 760, 64));
    // The 464 points left after the 28 and 17 are taken, divided by 2.16, give about 214.8; the
    // quotient is inexact, so it is compared with a tolerance.
    EXPECT_NEAR(frame("performerSection").height(), (509 - 28 - 17) / 2.16, 1e-9);
    // 3 x 3 fills its grid area, centred.
    const QRectF grid = frame("slotGrid");
    // Inset 14 on each side gives x 255 and width 491; the top is at 16 + 28 + 12 = 56 and the
    // height is 439, leaving 14 below it.
    EXPECT_EQ(grid, QRectF(241 + 14, 16 + 28 + 12, 519 - 28, 509 - 16 - 14 - 28 - 12));
    // The first and last slots have equal widths, so the nine cells share one size.
    EXPECT_EQ(frame("slot0").width(), frame("slot8").width());
}

TEST_F(HomeView, ClickingACellOpensTheScenePickerForIt)
{
    show(homePage, {760, 573});
    // Cell 4 is the middle of the 3 x 3 grid.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, slotCentre(4));
    // Outside the root view the clicks are silent.
    EXPECT_EQ(model.callNames(), QStringList {"openScenePicker"});
    // The picker is opened for the clicked cell's index.
    EXPECT_EQ(model.calls.value(0).arguments, QVariantList {4});
}

TEST_F(HomeView, DraggingCellZeroOntoFourMovesItsScene)
{
    show(homePage, {760, 573});
    const QPoint from = slotCentre(0);
    const QPoint to = slotCentre(4);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    // Ten steps rather than one jump carry the press past the distance that starts a drag and let
    // the held card follow the pointer.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window.get(), from + (to - from) * step / 10);
    // This gives the cells' slide animations time to finish before their positions are measured.
    QTest::qWait(400);
    // Cell 1 slides one place back while the card is held.
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_NEAR(frame("slot1").center().x(), from.x(), 1.5);
    // The held card follows the pointer: its centre sits over cell 4's place, within 1.5 points.
    EXPECT_NEAR(frame("slot0").center().x(), to.x(), 1.5);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
    QTest::qWait(400);
    // There is one swap, from the held card's cell to the cell it was dropped on.
    EXPECT_EQ(model.callNames(), QStringList {"swapScenes"});
    EXPECT_EQ(model.calls.value(0).arguments, (QVariantList {0, 4}));
}

TEST_F(HomeView, ASmallMoveIsAClick)
{
    show(homePage, {760, 573});
    const QPoint from = slotCentre(2);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    // Three points across and two down stay below the drag distance, so the release counts as a
    // click on cell 2.
    QTest::mouseMove(window.get(), from + QPoint(3, 2));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(3, 2));
    EXPECT_EQ(model.callNames(), QStringList {"openScenePicker"});
}

TEST_F(HomeView, EscapeWhileHoldingPutsTheCardBack)
{
    show(homePage, {760, 573});
    const QPoint from = slotCentre(0);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    // The 20-point move starts the drag before the card is carried over cell 1.
    QTest::mouseMove(window.get(), from + QPoint(20, 0));
    QTest::mouseMove(window.get(), slotCentre(1));
    // Escape ends the hold, so the later move and release over cell 2 ask nothing of the model.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::mouseMove(window.get(), slotCentre(2));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, slotCentre(2));
    QTest::qWait(400);
    EXPECT_TRUE(model.calls.isEmpty());
}

TEST_F(HomeView, AHeldCardIsLiftedWithItsShadowAndTheClosedHand)
{
    // The test runs twice on one fixture; each round shows a fresh page, with the environment's
    // reduce-motion flag set as the page completes.
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "full motion");
        show(QString("HomePage { Component.onCompleted: Environment.reduceMotion = %1 }").arg(reduceMotion), {760, 573});
        QQuickItem* card = item("slot0");
        auto* shadow = card->findChild<QQuickItem*>("liftShadow");
        ASSERT_TRUE(shadow);
        // At rest the card has its natural scale, no shadow and the open-hand cursor kind.
        EXPECT_EQ(card->scale(), 1);
        EXPECT_FALSE(shadow->isVisible());
        EXPECT_EQ(card->property("kind").toString(), "grab");

        const QPoint from = slotCentre(0);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // Five steps of (4, 3) end 20 across and 15 down, far enough to lift the card.
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(window.get(), from + QPoint(4 * step, 3 * step));
        settle();
        // Slightly larger (not under reduce motion), on a soft shadow 6 points
        // down whose blur reaches past the card, under the closed hand.
        EXPECT_EQ(card->scale(), reduceMotion ? 1 : 1.025);
        EXPECT_TRUE(shadow->isVisible());
        EXPECT_EQ(shadow->property("radius").toDouble(), 9);
        // The shadow's own rectangle is mapped into the card's coordinates, so its centre and
        // width can be compared with the card's.
        const QRectF shade = shadow->mapRectToItem(card, QRectF(0, 0, shadow->width(), shadow->height()));
        EXPECT_NEAR(shade.center().x(), card->width() / 2, 1e-3);
        EXPECT_NEAR(shade.center().y(), card->height() / 2 + 6, 1e-3);
        // Wider than the card by more than 20 means more than 10 on each side.
        EXPECT_GT(shade.width(), card->width() + 20);
        EXPECT_EQ(card->property("kind").toString(), "grabbing");
        // A cursor is overridden application-wide while the card is held, and the override is
        // cleared again on release.
        EXPECT_TRUE(QGuiApplication::overrideCursor());

        // Released, it comes down as it settles.
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(20, 15));
        settle();
        EXPECT_EQ(card->scale(), 1);
        EXPECT_FALSE(shadow->isVisible());
        EXPECT_EQ(card->property("kind").toString(), "grab");
        EXPECT_FALSE(QGuiApplication::overrideCursor());
        QTest::qWait(300);
    }
}

TEST_F(HomeView, ScreenReadersMoveACardByItsNamedActions)
{
    show(homePage, {760, 573});
    // The middle card is read through Qt's accessibility layer, as a screen reader sees it.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(item("slot4"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), item("slot4")->property("accessibleName").toString());
    QAccessibleActionInterface* actions = card->actionInterface();
    ASSERT_TRUE(actions);
    const QString earlier = QString::fromUtf8("向前移动");
    const QString later = QString::fromUtf8("向后移动");
    EXPECT_EQ(actions->actionNames(), (QStringList {QAccessibleActionInterface::pressAction(), earlier, later}));
    // Each move action names the card's own cell first: later pairs cell 4 with 5, earlier pairs
    // it with 3, and press opens the picker as a click does.
    actions->doAction(later);
    actions->doAction(earlier);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.calls, (QList<FakePellowmarModel::Call> {{"swapScenes", {4, 5}}, {"swapScenes", {4, 3}},
                               {"openScenePicker", {4}}}));
    // The card stays one of the grid's elements.
    QAccessibleInterface* grid = card->parent();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->role(), QAccessible::Grouping);
    // indexOfChild gives -1 for an interface that is not one of the grid's children.
    EXPECT_GE(grid->indexOfChild(card), 0);
}

TEST_F(HomeView, EmptyCellsTellAnUnavailableSceneByItsStoredKey)
{
    // Only cell 0 holds a scene; cells 1 to 3 start empty.
    setUpHome(model, 2, 2, {firstHomeScene});
    DesktopDraft draft = model.state().draft;
    // Cells 1 and 2 are marked unavailable: cell 1 keeps a stored key and cell 2 has none.
    draft.unavailable[1] = SavedDesktopDraft::Scene {std::string("hel-rider/old-bridge"), 7};
    draft.unavailable[2] = SavedDesktopDraft::Scene {std::nullopt, 8};
    // The draft was read out as a copy, so the edited copy is written back.
    model.setDraft(draft);
    show(homePage, {760, 573});
    const auto texts = [&](const char* slot) {
        return QStringList {item(slot)->property("title").toString(), item(slot)->property("detail").toString()};
    };
    EXPECT_EQ(texts("slot0"), (QStringList {QString::fromUtf8("喷泉广场"), QString::fromUtf8("九夜深谷")}));
    // An unavailable cell with a key shows that key as its detail.
    EXPECT_EQ(texts("slot1"), (QStringList {QString::fromUtf8("场景不可用"), QString("hel-rider/old-bridge")}));
    // Without a key, an unavailable cell shows the same detail as the empty cell below it.
    EXPECT_EQ(texts("slot2"), (QStringList {QString::fromUtf8("场景不可用"), QString::fromUtf8("待选择")}));
    EXPECT_EQ(texts("slot3"), (QStringList {QString::fromUtf8("选择场景"), QString::fromUtf8("待选择")}));
    // The tooltip joins the title and the detail with a middle dot.
    EXPECT_EQ(item("slot1")->property("toolTip").toString(), QString::fromUtf8("场景不可用 · hel-rider/old-bridge"));
}

// A name a little too long for its card is cut in the size of every other
// title of the grid, not shrunk to fit.
TEST_F(HomeView, EveryTitleOfTheGridHasOneSize)
{
    show(homePage, {760, 573});
    const auto title = [&](int slot) {
        // This is the card's title text, looked up by object name inside the slot's item.
        return findItem(item(("slot" + std::to_string(slot)).c_str()), QStringLiteral("cardTitle"));
    };
    ASSERT_TRUE(title(4));
    const QFontMetricsF metrics(title(4)->property("font").value<QFont>());
    // Wider than the title's box by a tenth: within what a shrink to 0.8
    // would have fitted.
    QString name;
    // The name grows one character at a time until it is at least 1.1 times the box; for a
    // 100-point box, it stops at the first length reaching 110 points.
    while (metrics.horizontalAdvance(name) < title(4)->width() * 1.1)
        name += QString::fromUtf8("场");
    ContentCatalog catalog = model.state().catalog;
    // The catalog's fifth scene is the one cell 4 shows, as the assertion below confirms.
    catalog.scenes[4].name = name.toStdString();
    model.setCatalog(catalog);
    settle();
    ASSERT_EQ(title(4)->property("text").toString(), name);

    EXPECT_TRUE(title(4)->property("truncated").toBool());
    // The font pixel size and content height taken from cell 0 must match in all nine cells, the
    // cut one included.
    const double size = title(0)->property("font").value<QFont>().pixelSize();
    const double lineHeight = title(0)->property("contentHeight").toDouble();
    for (int slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(title(slot)->property("font").value<QFont>().pixelSize(), size) << slot;
        EXPECT_EQ(title(slot)->property("contentHeight").toDouble(), lineHeight) << slot;
    }
}

TEST_F(HomeView, UnsupportedPresetsAreDisabledAndCustomGridsCaptioned)
{
    // The fake answers that this performer supports only 3 x 3 and 3 x 2.
    model.changeAnswers([](auto& a) { a.supportedGrids["hel-rider"] = {{3, 3}, {3, 2}}; });
    show(homePage, {760, 573});
    // Preset 0 is not a supported grid and is disabled; preset 3 is the 3 x 3 one, as the click
    // below shows.
    EXPECT_FALSE(item("preset0")->isEnabled());
    EXPECT_TRUE(item("preset3")->isEnabled());
    // There is no caption while the draft's 3 x 3 is itself a preset.
    EXPECT_FALSE(item("customCaption")->isVisible());

    // A 3 x 2 draft is not one of the presets, so the caption shows its rows × columns.
    setUpHome(model, 3, 2, filledCells(6));
    model.changeAnswers([](auto& a) { a.supportedGrids["hel-rider"] = {{3, 3}, {3, 2}}; });
    settle();
    EXPECT_TRUE(item("customCaption")->isVisible());
    EXPECT_EQ(item("customCaption")->property("text").toString(), QString::fromUtf8("3 × 2"));
    // Clicking the enabled 3 x 3 preset asks for that layout.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, frame("preset3").center().toPoint());
    EXPECT_EQ(model.callNames(), QStringList {"selectLayout"});
    EXPECT_EQ(model.calls.value(0).arguments, (QVariantList {3, 3}));
}

TEST_F(HomeView, BusyDisablesTheStepsButNotTheActionBar)
{
    // While the model is busy, clicks on a cell and on the custom button make no call and open no
    // dialog.
    model.setBusy(true);
    model.changeAnswers([](auto& a) { a.canApply = false; });
    show(homePage, {760, 573});
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, slotCentre(4));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, frame("customButton").center().toPoint());
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_FALSE(model.currentDialog().has_value());
    // The action bar stays enabled and shows the busy status.
    EXPECT_TRUE(item("actionBar")->isEnabled());
    EXPECT_EQ(item("statusText")->property("text").toString(), QString::fromUtf8("正在更新桌面…"));
}

// The action bar says the arrangement is on the desktop only while the stage
// shows there: a stage the desktop could not show says why it is paused, for
// as long as that holds.
TEST_F(HomeView, ActionBarFollowsAStageTheDesktopCouldNotShow)
{
    // A published 3 x 3 stage of scenes 101 to 109 that is live and located lets the bar report it
    // as applied.
    model.setPublication(PublishedDesktop {Uuid(), DesktopComposition {"hel-rider", {3, 3}, {101, 102, 103, 104, 105, 106, 107, 108, 109}}, Date(), 3, {}});
    model.setLiveValue(true);
    model.setLocated(true);
    show(homePage, {760, 573});
    const auto status = [&] { return item("statusText")->property("text").toString(); };
    // Two rounds show that the failure message comes and goes each time the overlay fails and
    // recovers, not only once.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(status(), QString::fromUtf8("已应用到桌面")) << round;
        model.setOverlayFailed(true);
        settle();
        EXPECT_EQ(status(), QString::fromUtf8("桌面无法显示出演，出演已暂停")) << round;
        model.setOverlayFailed(false);
        settle();
    }
}

TEST_F(HomeView, CustomButtonOpensTheLayoutsDialog)
{
    // With the frequency menu open, the custom button both closes the menu and opens the layouts
    // dialog.
    model.setFrequencyMenu(true);
    show(homePage, {760, 573});
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, frame("customButton").center().toPoint());
    EXPECT_FALSE(model.frequencyMenu());
    EXPECT_EQ(model.currentDialog(), AppDialog::Layouts);
}

TEST_F(HomeView, ThePerformerPickerShowsThePreparationStrip)
{
    show(homePage, {760, 573});
    EXPECT_TRUE(item("slotGrid"));
    // The performer dialog opened over the page shows the preparation strip, titled with the
    // performer's name.
    model.setDialog(AppDialog::Performers);
    settle();
    EXPECT_TRUE(item("scenePreparation")->isVisible());
    EXPECT_EQ(item("preparationTitle")->property("text").toString(), QString::fromUtf8("冥骑"));
}

TEST_F(HomeView, ClosingTheScenePickerFocusesItsCell)
{
    // The whole root view is shown so that the dialogs are present and focus can return from them.
    show(rootView);
    model.setPickerSlot(4);
    model.setDialog(AppDialog::Scenes);
    settle();
    // Closing the scene picker returns focus to the cell it was opened for, cell 4.
    model.setDialog(std::nullopt);
    settle();
    EXPECT_TRUE(item("slot4")->hasActiveFocus());

    model.setDialog(AppDialog::Layouts);
    settle();
    // Closing the layouts dialog returns focus to the custom button that opens it.
    model.setDialog(std::nullopt);
    settle();
    EXPECT_TRUE(item("customButton")->hasActiveFocus());
}

TEST_F(HomeView, ActionBarAppliesAndUndoes)
{
    model.changeAnswers([](auto& a) {
        a.canApply = true;
        a.hasUnappliedChanges = true;
    });
    show(homePage, {760, 573});
    EXPECT_EQ(item("statusText")->property("text").toString(), QString::fromUtf8("选好后，去桌面摆放小组件"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, frame("undoButton").center().toPoint());
    // Ctrl+Return applies, and the calls are recorded in order: the undo first, then apply.
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(model.callNames(), (QStringList {"revertDraft", "apply"}));

    model.clearCalls();
    // With applying not allowed, the same shortcut records nothing; clearCalls above leaves only
    // this check's calls.
    model.changeAnswers([](auto& a) { a.canApply = false; });
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(model.calls.isEmpty());
}

TEST_F(HomeView, ScenePickerMarksUsedScenesAndFocusesTheFirstPlaceable)
{
    // Cell 0 holds scene 103 and the other three cells are empty; only 102 and 104 can be placed.
    setUpHome(model, 2, 2, {firstHomeScene + 2, std::nullopt, std::nullopt, std::nullopt});
    model.changeAnswers([](auto& a) { a.placeableScenes = {firstHomeScene + 1, firstHomeScene + 3}; });
    model.setPickerSlot(0);
    model.setDialog(AppDialog::Scenes);
    show(rootView);
    settle();
    // Focus starts on 102, the first placeable scene, not on 101.
    EXPECT_TRUE(item("scene102")->hasActiveFocus());
    // Scene 103 is already in the picker's cell, so it is disabled yet shown selected and badged
    // as used.
    EXPECT_FALSE(item("scene103")->isEnabled());
    EXPECT_TRUE(item("scene103")->property("selected").toBool());
    EXPECT_TRUE(item("scene103")->findChild<QQuickItem*>("usedBadge")->isVisible());
    // Nine scenes: three rows sharing the grid area.
    EXPECT_EQ(frame("scene101").height(), frame("scene109").height());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, frame("scene104").center().toPoint());
    // A tone is played before the choice, so the chosen scene, 104, is the argument of the second
    // call.
    EXPECT_EQ(model.callNames(), (QStringList {"playClick", "chooseScene"}));
    EXPECT_EQ(model.calls.value(1).arguments, QVariantList {qint64(firstHomeScene + 3)});
}

TEST_F(HomeView, CustomLayoutsFocusTheDraftsGrid)
{
    // With a 1 x 5 draft, the layouts dialog focuses the cell matching that draft.
    setUpHome(model, 1, 5, filledCells(5));
    model.setDialog(AppDialog::Layouts);
    show(rootView);
    settle();
    EXPECT_TRUE(item("layout1x5")->hasActiveFocus());
    // 530 high panel: the grid area under the header, cells (H - 36) / 4.
    const double cell = frame("layout1x1").height();
    EXPECT_EQ(frame("layout4x2").height(), cell);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, frame("layout4x2").center().toPoint());
    // The choice is the second recorded call, with rows and columns in the order the item's name
    // gives them.
    EXPECT_EQ(model.calls.value(1).arguments, (QVariantList {4, 2}));
}

} // namespace
} // namespace pellowmar::test
