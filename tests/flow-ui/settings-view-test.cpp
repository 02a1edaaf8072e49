/*
 * Drives the settings and help QML pages against the fake model of test::FlowViewFixture. Each
 * test sets model state, loads a page with show or showActive, acts on items found by object name
 * through clicks, keys or focus changes, and then checks either what is visible or
 * model.callNames(), the record of model methods the page called. State set before the page is
 * shown is what the page opens with; later model changes are followed by settle() before anything
 * is read.
 */
#include "model/model-state.h"
#include "tests/flow-ui/flow-view-fixture.h"
#include "tests/ui/find-item.h"

#include <QQmlComponent>
#include <QTest>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Each page is loaded from a tiny QML source that imports the module and instantiates the page as
// the root item.
const char* const settingsPage = "import Pellowmar.FlowUi\nSettingsPage {}";
const char* const helpPage = "import Pellowmar.FlowUi\nHelpPage {}";

class SettingsView : public test::FlowViewFixture {
protected:
    // Sets both page and category; the tests call it before showActive so the page opens on that
    // category.
    void openSettings(SettingsCategory category)
    {
        model.setPage(AppPage::Settings);
        model.setSettingsCategory(category);
    }
};

TEST_F(SettingsView, SidebarRowChoosesItsCategoryAndReplacesTheDetail)
{
    openSettings(SettingsCategory::General);
    showActive(settingsPage);
    EXPECT_EQ(item("categoryTitle")->property("text").toString(), QString::fromUtf8("通用"));
    EXPECT_TRUE(item("generalSettings"));
    // Row object names are "category_" plus the enum's integer value; the highlight test below
    // shows Account through Data as 0 to 3.
    click(QByteArray("category_" + QByteArray::number(int(SettingsCategory::Data))).constData());
    EXPECT_EQ(model.settingsCategory(), SettingsCategory::Data);
    EXPECT_TRUE(item("localDataSettings"));
    EXPECT_EQ(item("categoryTitle")->property("text").toString(), QString::fromUtf8("本地数据"));
}

// The sidebar rows that look chosen (the chosen category's fill, or a focus
// ring), by object name.
std::string highlightedRows(QQuickItem* page)
{
    QStringList rows;
    // Only the four rows 0 to 3 are inspected, so an Updates row never counts; a row that cannot
    // be found is skipped.
    for (int category = 0; category < 4; ++category) {
        const QString name = QStringLiteral("category_%1").arg(category);
        QQuickItem* row = test::findItem(page, name);
        QQuickItem* ring = row ? test::findItem(row, QStringLiteral("focusRing")) : nullptr;
        // A row counts if it is selected or its focusRing child is visible, so a focus ring left
        // on a second row shows up as a second name.
        if (row && (row->property("selected").toBool() || (ring && ring->isVisible())))
            rows << name;
    }
    // Two highlighted rows come out as "category_1, category_2", which no single expected name
    // matches.
    return rows.join(", ").toStdString();
}

// The page focuses the chosen row when it opens; choosing another, with the
// mouse, with the keyboard or by the model, leaves one row looking chosen.
TEST_F(SettingsView, OneCategoryLooksChosenWhicheverWayItIsChosen)
{
    openSettings(SettingsCategory::Account);
    showActive(settingsPage);
    // On opening, the chosen row gets focus and is the only one highlighted.
    EXPECT_EQ(highlightedRows(root.get()), "category_0");

    // A mouse click both changes the category and moves focus to the clicked row.
    click("category_1");
    EXPECT_EQ(model.settingsCategory(), SettingsCategory::General);
    EXPECT_EQ(highlightedRows(root.get()), "category_1");
    EXPECT_TRUE(item("category_1")->hasActiveFocus());

    // The ring goes ahead of the choice from the keyboard, and Space brings
    // the choice to it.
    QTest::keyClick(window.get(), Qt::Key_Tab);
    settle();
    // Tab moves focus to the next row without choosing it yet.
    EXPECT_TRUE(item("category_2")->hasActiveFocus());
    // Space then chooses the focused row, bringing selection and ring together again.
    QTest::keyClick(window.get(), Qt::Key_Space);
    settle();
    EXPECT_EQ(model.settingsCategory(), SettingsCategory::Desktop);
    EXPECT_EQ(highlightedRows(root.get()), "category_2");

    // A change made by the model, not the page, must also move the highlight.
    model.setSettingsCategory(SettingsCategory::Data);
    settle();
    EXPECT_EQ(highlightedRows(root.get()), "category_3");

    // Focus elsewhere stays there.
    item("helpLink")->forceActiveFocus(Qt::TabFocusReason);
    click("category_1");
    EXPECT_TRUE(item("helpLink")->hasActiveFocus());
    EXPECT_EQ(highlightedRows(root.get()), "category_1");
}

TEST_F(SettingsView, RowsFromTheAccountPageFirstOpenTheSettingsPage)
{
    // Here the model is on the Account page, not Settings, while the settings page is shown.
    model.setPage(AppPage::Account);
    model.setSettingsCategory(SettingsCategory::Account);
    showActive(settingsPage);
    // With no account object, row 0's accessible name is the sign-in title.
    EXPECT_EQ(item("category_0")->property("accessibleName").toString(), QString::fromUtf8("登录 / 注册"));
    click("category_3");
    // The first row click from the Account page records openPage, and the category still changes
    // to Data.
    EXPECT_EQ(model.callNames(), QStringList {"openPage"});
    EXPECT_EQ(model.settingsCategory(), SettingsCategory::Data);
}

// The model's account object as the page reads it: signed in, a credential
// held, busy, and its own sign-out.
TEST_F(SettingsView, ConfirmedSignOutCallsTheAccountsOwnSignOut)
{
    QQmlComponent component(engine.get());
    // A QML object stands in for the model's account: the page reads its properties, and signOut
    // only counts calls in signOuts.
    component.setData("import QtQml\nQtObject { property bool account: true; property bool hasCredential: true\n"
                      "  property bool busy: false; property int signOuts: 0\n"
                      "  function signOut() { signOuts += 1 } }",
        QUrl());
    std::unique_ptr<QObject> account(component.create());
    ASSERT_TRUE(account) << component.errorString().toStdString();
    // changeAnswers edits what the fake model answers; here it hands the page this object as its
    // account.
    model.changeAnswers([&](auto& a) { a.account = account.get(); });
    openSettings(SettingsCategory::General);
    showActive(settingsPage);
    EXPECT_EQ(root->property("accountTitleKey").toString(), QString::fromUtf8("登录与安全"));

    click("signOut");
    // Clicking sign-out only opens a confirming alert; nothing is called yet.
    QQuickItem* alert = item("signOutAlert");
    ASSERT_TRUE(alert->isVisible());
    // Clicks inside the alert's confirm button, at a point 10,10 within it, mapped into window
    // coordinates.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
        test::findItem(alert, "alertConfirm")->mapToScene(QPointF(10, 10)).toPoint());
    settle();
    // Confirming calls signOut exactly once and closes the alert.
    EXPECT_EQ(account->property("signOuts").toInt(), 1);
    EXPECT_FALSE(alert->isVisible());

    // Signed out without a credential: no sign-out, and the account category
    // asks to sign in.
    account->setProperty("account", false);
    account->setProperty("hasCredential", false);
    settle();
    EXPECT_FALSE(item("signOut")->isVisible());
    EXPECT_EQ(root->property("accountTitleKey").toString(), QString::fromUtf8("登录 / 注册"));
}

TEST_F(SettingsView, NothingReactsWhileLocalDataIsCleared)
{
    openSettings(SettingsCategory::General);
    // Clearing is already in progress when the page opens.
    model.setClearingData(true);
    showActive(settingsPage);
    click("category_3");
    // The row click is ignored, so the category stays General.
    EXPECT_EQ(model.settingsCategory(), SettingsCategory::General);
}

TEST_F(SettingsView, LanguageNeedingARestartShowsTheAlertAndKeepsTheNote)
{
    openSettings(SettingsCategory::General);
    // Two separate flags: languageRestartNeeded in the answers drives the note on the card, and
    // languageRestartPrompt drives the alert.
    model.changeAnswers([](auto& a) { a.languageRestartNeeded = true; });
    model.setLanguageRestartPrompt(true);
    showActive(settingsPage);
    EXPECT_TRUE(item("languageRestartAlert")->isVisible());
    EXPECT_TRUE(item("restartNote")->isVisible());

    // "稍后" closes the alert; the note stays and restarts from the card.
    click("alertCancel");
    // Cancelling clears only the prompt flag.
    EXPECT_FALSE(model.languageRestartPrompt());
    EXPECT_FALSE(item("languageRestartAlert")->isVisible());
    EXPECT_TRUE(item("restartNote")->isVisible());
    // The note's own button still relaunches after the alert is gone.
    click("restartNow");
    EXPECT_EQ(model.callNames(), QStringList {"relaunchForLanguage"});

    // Only when the restart is no longer needed does the note disappear.
    model.changeAnswers([](auto& a) { a.languageRestartNeeded = false; });
    settle();
    EXPECT_FALSE(item("restartNote")->isVisible());
}

TEST_F(SettingsView, TheCloseWindowNoteSaysWhereTheAppStaysByWhetherThereIsATray)
{
    openSettings(SettingsCategory::General);
    showActive(settingsPage);
    // With the fixture's defaults the tray is available, which gives the short note.
    EXPECT_EQ(item("closeWindowNote")->property("text").toString(), QString::fromUtf8("关闭窗口后仍在系统托盘中运行。"));
    model.setSystemTrayAvailable(false);
    settle();
    // Without a tray, the note says how to reopen the window instead.
    EXPECT_EQ(item("closeWindowNote")->property("text").toString(),
        QString::fromUtf8("关闭窗口后 pellowmar 仍在运行，但这个桌面没有系统托盘。要再次打开窗口，请从应用程序菜单再次启动 pellowmar。"));
}

TEST_F(SettingsView, RestartFromTheAlert)
{
    openSettings(SettingsCategory::General);
    model.setLanguageRestartPrompt(true);
    showActive(settingsPage);
    QQuickItem* alert = item("languageRestartAlert");
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
        test::findItem(alert, "alertConfirm")->mapToScene(QPointF(10, 10)).toPoint());
    settle();
    // Confirming the alert relaunches and also clears the prompt flag.
    EXPECT_EQ(model.callNames(), QStringList {"relaunchForLanguage"});
    EXPECT_FALSE(model.languageRestartPrompt());
}

TEST_F(SettingsView, SwitchesAndRelocateCallTheModel)
{
    openSettings(SettingsCategory::General);
    showActive(settingsPage);
    click("soundSwitch");
    click("loginSwitch");
    // Calls are recorded in click order.
    EXPECT_EQ(model.callNames(), (QStringList {"toggleSound", "toggleLoginItem"}));

    // Emptying the record means the next check sees only what follows.
    model.clearCalls();
    model.setSettingsCategory(SettingsCategory::Desktop);
    model.setPermission(true);
    settle();
    // With permission granted, the permission guide is hidden.
    EXPECT_FALSE(item("permissionGuide")->isVisible());
    click("relocate");
    EXPECT_EQ(model.callNames(), QStringList {"relocate"});
    model.setBusy(true);
    settle();
    // While the model is busy, relocate is disabled.
    EXPECT_FALSE(item("relocate")->isEnabled());
    model.setPermission(false);
    settle();
    // Losing permission brings the guide back.
    EXPECT_TRUE(item("permissionGuide")->isVisible());
}

Performer performer(const char* id, const char* name)
{
    Performer p;
    p.id = id;
    p.name = name;
    return p;
}

TEST_F(SettingsView, FocusReturnsToTheCleanButtonAfterCancellingClearData)
{
    openSettings(SettingsCategory::Data);
    LocalDataUsage usage;
    usage.animations = {{performer("hel-rider", "Hel 骑手"), 3'000'000}, {performer("mira", "Mira"), 1'000'000}};
    model.setLocalDataUsage(usage);
    // Only performers listed by id are in use, so only their inUse_<id> marker shows.
    model.changeAnswers([](auto& a) { a.performersInUse = {"hel-rider"}; });
    showActive(settingsPage);
    EXPECT_TRUE(item("inUse_hel-rider")->isVisible());
    EXPECT_FALSE(item("inUse_mira")->isVisible());
    click("clean_mira");
    // The last recorded call carries the performer's id as its argument.
    EXPECT_EQ(model.calls.back(), (test::FakePellowmarModel::Call {"requestCleanup", {QString("mira")}}));

    // The model opens the dialog for Mira; cancelling it closes the dialog.
    model.setCleanupPerformer(performer("mira", "Mira"));
    model.setDialog(AppDialog::ClearData);
    settle();
    // Focus is moved away while the dialog is open, so the check below shows it being restored
    // rather than kept.
    item("categoryTitle")->forceActiveFocus();
    model.setDialog(std::nullopt);
    settle();
    // Closing the dialog gives focus back to the clean button of the dialog's performer.
    EXPECT_TRUE(item("clean_mira")->hasActiveFocus());

    model.setCleanupPerformer(std::nullopt);
    model.setDialog(AppDialog::ClearData);
    settle();
    model.setDialog(std::nullopt);
    settle();
    // With no cleanup performer the dialog was for everything, and focus returns to the clear-all
    // button.
    EXPECT_TRUE(item("clearAll")->hasActiveFocus());
}

TEST_F(SettingsView, FailedMeasurementOffersToMeasureAgain)
{
    openSettings(SettingsCategory::Data);
    model.setLocalDataError(std::string("无法读取缓存文件夹"));
    showActive(settingsPage);
    // An error hides the per-animation list behind the disclosure and disables clearing, leaving
    // only the remeasure button.
    EXPECT_TRUE(item("localDataError")->isVisible());
    EXPECT_FALSE(item("animationsDisclosure")->isVisible());
    EXPECT_FALSE(item("clearAll")->isEnabled());
    click("remeasure");
    EXPECT_EQ(model.callNames(), QStringList {"measureLocalData"});
}

TEST_F(SettingsView, DisclosureStateBelongsToThePage)
{
    openSettings(SettingsCategory::Data);
    model.setLocalDataUsage(LocalDataUsage {});
    showActive(settingsPage);
    // The list starts open, even for an empty usage.
    EXPECT_TRUE(item("animationList")->isVisible());
    click("animationsDisclosure");
    EXPECT_FALSE(item("animationList")->isVisible());
    model.setSettingsCategory(SettingsCategory::General);
    settle();
    model.setSettingsCategory(SettingsCategory::Data);
    settle();
    // Switching categories away and back keeps the collapsed state, so it is held by the page
    // rather than by the Data detail.
    EXPECT_FALSE(item("animationList")->isVisible());
}

TEST_F(SettingsView, ClearDataDialogStartsOnCancel)
{
    model.setCleanupPerformer(performer("mira", "Mira"));
    // The dialog is shown on its own in a 560 by 400 window, with Mira as the cleanup performer.
    show("import Pellowmar.FlowUi\nClearDataDialog {}", {560, 400});
    // The short wait lets initial focus land before it is checked.
    QTest::qWait(50);
    EXPECT_TRUE(item("clearDataCancel")->hasActiveFocus());
    // Mira is not among the performers in use here, so there is no kept note.
    EXPECT_FALSE(item("clearDataKept")->isVisible());
    // With focus on cancel, Space closes the dialog.
    QTest::keyClick(window.get(), Qt::Key_Space);
    settle();
    EXPECT_EQ(model.callNames(), QStringList {"closeDialog"});
    click("clearDataConfirm");
    // Confirm records clearLocalData after the earlier closeDialog.
    EXPECT_EQ(model.callNames(), (QStringList {"closeDialog", "clearLocalData"}));
}

TEST_F(SettingsView, HelpQuestionsOpenAndCloseOnTheirOwn)
{
    model.setPage(AppPage::Help);
    show(helpPage);
    EXPECT_FALSE(item("answer0")->isVisible());
    click("question0");
    EXPECT_TRUE(item("answer0")->isVisible());
    click("question1");
    // Opening a second answer leaves the first open; each question toggles only its own answer.
    EXPECT_TRUE(item("answer0")->isVisible());
    EXPECT_TRUE(item("answer1")->isVisible());
    click("question0");
    EXPECT_FALSE(item("answer0")->isVisible());
    EXPECT_TRUE(item("answer1")->isVisible());
    // Answers are read-only text.
    EXPECT_EQ(item("answer1")->property("readOnly").toBool(), true);
    EXPECT_EQ(item("question1")->property("accessibleName").toString(), QString::fromUtf8("如何调整排列？"));
    click("backToSettings");
    // Back leads to the Settings page, passed as the enum's integer.
    EXPECT_EQ(model.calls.back(), (test::FakePellowmarModel::Call {"openPage", {int(AppPage::Settings)}}));
}

} // namespace
} // namespace pellowmar
