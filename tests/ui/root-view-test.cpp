// The window frame over the fake model: layers, geometry, the frequency menu
// and the window's Escape and click monitors.
#include "tests/ui/view-fixture.h"
#include "ui/quick/overlay-frames.h"
#include "ui/quick/window-event-filter.h"

#include <QAccessible>
#include <QTest>

namespace pellowmar::test {
namespace {

// Tests of the root window view over the fake model: each test sets model state (page, dialog,
// menu, flags), calls showRoot to load RootView, then checks item frames, focus or the calls the
// model recorded after simulated clicks and keys. showRoot takes the OverlayFrames object the view
// exposes as its "frames" property and installs a WindowEventFilter built on the model and those
// frames, so Escape and clicks outside the menu pass through that filter. State changed after
// showRoot is followed by settle() before anything is checked.
const char* const rootView = R"(
RootView {
    objectName: "rootView"
}
)";

class RootViewTest : public ViewFixture {
protected:
    void showRoot()
    {
        show(rootView);
        frames = qvariant_cast<OverlayFrames*>(root->property("frames"));
        ASSERT_TRUE(frames);
        // The filter is built from the frames the view reports, which is how it knows where the
        // menu and its toggle lie; it must come after the view is shown so those frames exist.
        filter = std::make_unique<WindowEventFilter>(&model, frames);
        window->installEventFilter(filter.get());
    }

    OverlayFrames* frames = nullptr;
    // Held by the fixture so the filter lives as long as the window it is installed on.
    std::unique_ptr<WindowEventFilter> filter;
};

TEST_F(RootViewTest, ToolbarGeometry)
{
    showRoot();
    EXPECT_EQ(frame("toolbar"), QRectF(0, 0, 760, 66));
    // Centred in the brand area, also over the wider tagline picture.
    EXPECT_EQ(frame("wordmarkBox"), QRectF(42, 0, 156, 40).translated(0, frame("wordmarkBox").y()));
    // With the brand area 240 wide, the 156-wide wordmark centred in it starts at (240 − 156) / 2
    // = 42, as checked above.
    EXPECT_EQ(frame("brand").width(), 240);
    EXPECT_EQ(frame("closeButton").x(), 18);
    EXPECT_EQ(frame("closeButton").size(), QSizeF(14, 14));
    // The window is 760 wide, so the tools end 26 from its right edge, at 734.
    EXPECT_EQ(frame("tools").right(), 760 - 26);
    // The page starts under the toolbar's rule.
    EXPECT_EQ(frame("page").top(), 67);
}

TEST_F(RootViewTest, TheMenuHangsUnderTheToolbar)
{
    model.setPage(AppPage::Desktop);
    model.setFrequencyMenu(true);
    showRoot();
    const QRectF menu = frame("frequencyMenu");
    // Top 61 is above the toolbar's bottom at 66, so the menu overlaps the toolbar by 5; its left
    // edge is 646 − 280 = 366.
    EXPECT_EQ(menu.top(), 61);
    EXPECT_EQ(menu.right(), 760 - 114);
    EXPECT_EQ(menu.width(), 280);
    EXPECT_EQ(frames->frequencyMenu(), menu);
    EXPECT_EQ(frames->frequencyToggle(), frame("frequencyControl"));

    // Off the desktop page there is no menu, and no frame.
    model.setPage(AppPage::Help);
    settle();
    // The frame follows the view: once the menu is gone, OverlayFrames reports a null rectangle,
    // which the filter reads as no menu.
    EXPECT_TRUE(frames->frequencyMenu().isNull());
}

TEST_F(RootViewTest, AClickOutsideClosesTheMenuButTheToggleToggles)
{
    model.setPage(AppPage::Desktop);
    model.setFrequencyMenu(true);
    showRoot();
    // (100, 400) lies left of the menu's edge at 366, so the filter treats it as a click outside
    // and closes the menu.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(100, 400));
    EXPECT_FALSE(model.frequencyMenu());

    model.setFrequencyMenu(true);
    settle();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("frequencyControl"));
    // The toggle's own action closed it; the monitor left it alone.
    EXPECT_FALSE(model.frequencyMenu());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("frequencyControl"));
    EXPECT_TRUE(model.frequencyMenu());
}

TEST_F(RootViewTest, ChoosingARowSetsTheFrequency)
{
    model.setPage(AppPage::Desktop);
    model.setFrequencyMenu(true);
    showRoot();
    // The click sound is recorded before the choice, so setFrequency is call 1; row 2 stands for
    // FiveMinutes.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("frequencyRow2"));
    EXPECT_EQ(model.callNames(), (QStringList {"playClick", "setFrequency"}));
    EXPECT_EQ(model.calls.value(1).arguments, QVariantList {int(Frequency::FiveMinutes)});
}

TEST_F(RootViewTest, MenuKeysWrapAndSpaceChooses)
{
    model.setPage(AppPage::Desktop);
    model.setFrequencyValue(Frequency::Loop);
    model.setFrequencyMenu(true);
    showRoot();
    EXPECT_TRUE(item("frequencyRow0")->hasActiveFocus());
    // Focus wraps: Up from the first row goes to row 3, Down from row 3 back to row 0; Down then
    // Space below chooses row 1, OneMinute.
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_TRUE(item("frequencyRow3")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_TRUE(item("frequencyRow0")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_End);
    EXPECT_TRUE(item("frequencyRow3")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Home);
    EXPECT_TRUE(item("frequencyRow0")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_Down);
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(model.callNames(), (QStringList {"playClick", "setFrequency"}));
    EXPECT_EQ(model.calls.value(1).arguments, QVariantList {int(Frequency::OneMinute)});
}

TEST_F(RootViewTest, EscapeGoesBackFirstThenTheHeaderCloses)
{
    model.setPage(AppPage::Desktop);
    model.setDialog(AppDialog::Scenes);
    showRoot();
    // The model acted (it closed the menu, say): the key ends there.
    model.changeAnswers([](auto& a) { a.goBack = true; });
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(model.callNames(), QStringList {"goBack"});

    // The model did nothing: the dialog header's own Escape closes the dialog.
    model.clearCalls();
    model.changeAnswers([](auto& a) { a.goBack = false; });
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // goBack is still asked first; only after it reports nothing done does the header's Escape
    // play its click and close the dialog.
    EXPECT_EQ(model.callNames(), (QStringList {"goBack", "playClick", "closeDialog"}));
}

TEST_F(RootViewTest, DialogPanelsAndTheirLayers)
{
    model.setPage(AppPage::Desktop);
    model.setDialog(AppDialog::Scenes);
    showRoot();
    // The scene picker's layer starts under the toolbar's rule: 573 high.
    const QRectF panel = frame("dialogPanel");
    // The layer from 67 to the window's bottom is 573 high, so a 533-high panel at 87 leaves 20
    // above and below, and 720 in 760 leaves 20 on each side.
    EXPECT_EQ(panel.size(), QSizeF(720, 533));
    EXPECT_EQ(panel.top(), 67 + 20);
    EXPECT_FALSE(item("page")->isEnabled());

    // A tap on the backdrop closes the dialog; a tap on the panel does not.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, panel.center().toPoint());
    // A click on the panel itself reaches no backdrop handler, so the model records nothing.
    EXPECT_TRUE(model.calls.isEmpty());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 300));
    EXPECT_EQ(model.callNames(), QStringList {"closeDialog"});

    model.setDialog(AppDialog::Layouts);
    settle();
    EXPECT_EQ(frame("dialogPanel").size(), QSizeF(700, 530));
    model.setDialog(AppDialog::Performers);
    settle();
    // This dialog covers the toolbar too: 26 + 708 + 26 = 760 wide and 36 + 568 + 36 = 640 high.
    EXPECT_EQ(frame("dialogPanel"), QRectF(26, 36, 708, 568));
}

TEST_F(RootViewTest, SettingsPanelOverTheHomePage)
{
    model.setPage(AppPage::Settings);
    showRoot();
    EXPECT_TRUE(item("homePage")->isVisible());
    EXPECT_FALSE(item("page")->isEnabled());
    EXPECT_FALSE(item("tools")->isEnabled());
    EXPECT_EQ(frame("settingsPanel").size(), QSizeF(708, 568));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 300));
    // The backdrop of a secondary page leaves the page rather than closing a dialog.
    EXPECT_EQ(model.callNames(), QStringList {"leaveSecondaryPage"});
}

TEST_F(RootViewTest, NothingReactsWhileDataIsCleared)
{
    model.setPage(AppPage::Desktop);
    model.setClearingData(true);
    showRoot();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("settingsButton"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("frequencyControl"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("closeButton"));
    // None of the three controls reached the model, and the close button did not hide the window
    // either.
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_FALSE(model.frequencyMenu());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RootViewTest, PlayControlFollowsLiveAndReview)
{
    model.setPage(AppPage::Desktop);
    model.setLiveValue(true);
    showRoot();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("playControl"));
    EXPECT_EQ(model.callNames(), (QStringList {"playClick", "setLive"}));
    // Live was on, so the control asks to turn it off.
    EXPECT_EQ(model.calls.value(1).arguments, QVariantList {false});

    model.clearCalls();
    model.setLayoutReviewRequired(true);
    settle();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("playControl"));
    // While a layout review is required, the play control makes no call at all.
    EXPECT_TRUE(model.calls.isEmpty());
}

TEST_F(RootViewTest, BackOnTheHelpPage)
{
    model.setPage(AppPage::Help);
    showRoot();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("backButton"));
    EXPECT_EQ(model.callNames(), (QStringList {"playClick", "openPage"}));
    // Back from Help opens the desktop page by its enum value.
    EXPECT_EQ(model.calls.value(1).arguments, QVariantList {int(AppPage::Desktop)});
}

TEST_F(RootViewTest, NoticesReachScreenReaders)
{
    model.setPage(AppPage::Desktop);
    showRoot();
    QQuickItem* announcer = item("noticeAnnouncer");
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(announcer);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->role(), QAccessible::Notification);
    EXPECT_TRUE(element->state().invisible);

    // Each notice shows the notification element afresh with its text (a
    // screen reader speaks a notification as it appears), a repeated notice
    // too.
    std::vector<QString> shown;
    // The name is read the moment the element turns visible, since that is when a screen reader
    // speaks it.
    QObject::connect(announcer, &QQuickItem::visibleChanged, [&] {
        if (announcer->isVisible())
            shown.push_back(element->text(QAccessible::Name));
    });
    const QString first = QString::fromUtf8("场景已换成喷泉广场");
    const QString second = QString::fromUtf8("演出频率：间隔 5 分钟");
    emit model.announcement(first);
    // The same text twice still shows the element twice, so the hide-and-show happens even when
    // the text does not change.
    emit model.announcement(first);
    emit model.announcement(second);
    EXPECT_EQ(shown, (std::vector<QString> {first, first, second}));
    EXPECT_FALSE(element->state().invisible);
    EXPECT_EQ(element->text(QAccessible::Name), second);
}

} // namespace
} // namespace pellowmar::test
