// The settings panel as the root view shows it: made when it opens, gone when
// it closes, its questions answered by Escape before the panel is, and its
// local data measured again on every return while the panel is open.
#include "model/model-state.h"
#include "tests/flow-ui/flow-view-fixture.h"
#include "tests/ui/find-item.h"
#include "ui/quick/overlay-frames.h"
#include "ui/quick/window-event-filter.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

const char* const rootView = R"(import Pellowmar.FlowUi
RootView {
    id: rootView
    views: ({ settingsPage: settings })
    Component {
        id: settings
        SettingsPage { appModel: rootView.appModel }
    }
}
)";

class SettingsPanel : public test::FlowViewFixture {
protected:
    void showPanel(SettingsCategory category)
    {
        model.setPage(AppPage::Settings);
        model.setSettingsCategory(category);
        model.setLocalDataUsage(LocalDataUsage {});
        showActive(rootView);
        // The window's Escape monitor, as the app installs it.
        filter = std::make_unique<WindowEventFilter>(&model, qvariant_cast<OverlayFrames*>(root->property("frames")));
        window->installEventFilter(filter.get());
    }
    void setPage(AppPage page)
    {
        model.setPage(page);
        settle();
    }
    QQuickItem* settingsPage() const { return test::findItem(root.get(), QStringLiteral("settingsPage")); }

    // The application comes to the front again: what QML hears of it (an
    // offscreen window cannot be put behind another application's).
    void comeBack()
    {
        QObject* application = engine->evaluate(QStringLiteral("Qt.application")).toQObject();
        ASSERT_TRUE(application);
        QMetaObject::invokeMethod(application, "stateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        settle();
    }

    std::unique_ptr<WindowEventFilter> filter;
};

TEST_F(SettingsPanel, EachOpeningStartsAfresh)
{
    showPanel(SettingsCategory::Data);
    EXPECT_TRUE(item("category_3")->hasActiveFocus());
    EXPECT_TRUE(item("animationList")->isVisible());
    click("animationsDisclosure");
    EXPECT_FALSE(item("animationList")->isVisible());
    settingsPage()->setProperty("logoutConfirmation", true);
    settle();
    EXPECT_TRUE(item("signOutAlert")->isVisible());

    // Closed, the page is gone; reopened, it is new: the list open, no
    // question, the focus on the chosen category.
    setPage(AppPage::Desktop);
    EXPECT_EQ(settingsPage(), nullptr);
    model.setSettingsCategory(SettingsCategory::Data);
    setPage(AppPage::Settings);
    EXPECT_TRUE(item("animationList")->isVisible());
    EXPECT_FALSE(item("signOutAlert")->isVisible());
    EXPECT_TRUE(item("category_3")->hasActiveFocus());

    // Between the settings and the account page the panel stays, and so does
    // its state.
    click("animationsDisclosure");
    setPage(AppPage::Account);
    setPage(AppPage::Settings);
    EXPECT_FALSE(item("animationList")->isVisible());
}

TEST_F(SettingsPanel, EscapeAnswersTheQuestionBeforeThePanel)
{
    model.setLanguageRestartPrompt(true);
    showPanel(SettingsCategory::General);
    ASSERT_TRUE(item("languageRestartAlert")->isVisible());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model.languageRestartPrompt());
    EXPECT_FALSE(item("languageRestartAlert")->isVisible());
    EXPECT_TRUE(model.calls.isEmpty()) << model.callNames().join(", ").toStdString();
    EXPECT_EQ(model.page(), AppPage::Settings);

    // With no question open the next Escape leaves the panel: the model's back
    // action first, then (as the fake's does nothing) the header's close.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(model.callNames(), (QStringList {"goBack", "playClick", "leaveSecondaryPage"}));
}

TEST_F(SettingsPanel, EscapeCancelsTheSignOutQuestion)
{
    showPanel(SettingsCategory::General);
    settingsPage()->setProperty("logoutConfirmation", true);
    settle();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(settingsPage()->property("logoutConfirmation").toBool());
    EXPECT_TRUE(model.calls.isEmpty()) << model.callNames().join(", ").toStdString();
}

TEST_F(SettingsPanel, LocalDataIsMeasuredOnReturnWhileThePanelIsOpen)
{
    // Whichever category shows, and on the account page too.
    showPanel(SettingsCategory::General);
    for (const SettingsCategory category :
        {SettingsCategory::General, SettingsCategory::Desktop, SettingsCategory::Data, SettingsCategory::Account}) {
        model.setSettingsCategory(category);
        settle();
        model.clearCalls();
        comeBack();
        EXPECT_EQ(model.callNames().count("measureLocalData"), 1) << int(category);
    }
    setPage(AppPage::Account);
    model.clearCalls();
    comeBack();
    EXPECT_EQ(model.callNames().count("measureLocalData"), 1);

    // Closed: nothing measures.
    setPage(AppPage::Desktop);
    model.clearCalls();
    comeBack();
    EXPECT_FALSE(model.callNames().contains("measureLocalData"));
}

// Whether a scroll bar's handle can be seen.
bool handleShown(const QQuickItem* bar)
{
    if (!bar->isVisible() || bar->opacity() <= 0)
        return false;
    const auto* handle = bar->property("contentItem").value<QQuickItem*>();
    return handle && handle->isVisible() && handle->opacity() > 0;
}

QQuickItem* scrollBarIn(QQuickItem* under)
{
    if (under->inherits("QQuickScrollBar"))
        return under;
    for (QQuickItem* child : under->childItems()) {
        if (QQuickItem* found = scrollBarIn(child))
            return found;
    }
    return nullptr;
}

TEST_F(SettingsPanel, NoScrollBarWhenNothingScrolls)
{
    model.setPage(AppPage::Desktop);
    show(rootView);
    // Watched frame by frame from the opening on, for longer than a bar
    // takes to fade.
    model.setSettingsCategory(SettingsCategory::General);
    model.setPage(AppPage::Settings);
    bool everShown = false;
    for (int frame = 0; frame < 40; ++frame) {
        QTest::qWait(20);
        if (QQuickItem* detail = test::findItem(root.get(), QStringLiteral("settingsDetail"))) {
            if (QQuickItem* bar = scrollBarIn(detail))
                everShown = everShown || handleShown(bar);
        }
    }
    EXPECT_FALSE(everShown);
}

} // namespace
} // namespace pellowmar
