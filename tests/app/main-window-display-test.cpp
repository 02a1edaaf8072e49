// The main window on the desktop as a person meets it: where it first opens,
// moved by its toolbar and put back there at the next start, its main menu on
// a right press; a click on a widget that reaches the app through the desktop
// entry; and a quit that comes while the widgets are being scanned.
#include "app/desktop-entry.h"
#include "app/live-system-services.h"
#include "app/menu-shortcuts.h"
#include "app/pellowmar-delegate.h"
#include "app/setup-window.h"
#include "base/async-cancellation.h"
#include "detection/gallery-locator.h"
#include "app/app-menus.h"
#include "model/app-enums.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/system-services.h"
#include "tests/app/desktop-journey.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QThreadPool>

#include <filesystem>
#include <functional>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::RunningApp;

class MainWindowOnTheDesktop : public test::DesktopJourney {
protected:
    static QStringList at(QPoint point) { return {QString::number(point.x()), QString::number(point.y())}; }

    QRect frame() const { return app->window()->geometry(); }
};

TEST_F(MainWindowOnTheDesktop, OpensBesideTheWidgetsMovesByItsToolbarAndComesBackThere)
{
    startApp();
    const QRect area = app->window()->screen()->availableGeometry();
    const QRect first = frame();
    EXPECT_EQ(first.size(), QSize(760, 640));
    EXPECT_EQ(first.right(), area.right());
    EXPECT_LE(std::abs(first.center().y() - area.center().y()), 1);
    EXPECT_FALSE(first.intersects(gridArea(3, 3))) << "the window covers where the widgets go";
    shot("01-first-place");

    // A drag on the toolbar where no control is moves the window.
    const QPoint grip = first.topLeft() + QPoint(300, 30);
    const QPoint shift(-400, 120);
    xdotool(QStringList {QStringLiteral("mousemove")} + at(grip));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    xdotool(QStringList {QStringLiteral("mousemove")} + at(grip + shift / 2));
    xdotool(QStringList {QStringLiteral("mousemove")} + at(grip + shift));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(test::runUntil([&] { return (frame().topLeft() - (first.topLeft() + shift)).manhattanLength() <= 4; }, 5s))
        << "the window stayed at " << frame().x() << "," << frame().y();
    const QPoint moved = frame().topLeft();
    shot("02-moved");

    // A right press there opens the main menu.
    xdotool(QStringList {QStringLiteral("mousemove")} + at(moved + QPoint(300, 30)) + QStringList {QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(test::runUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 5s))
        << "no main menu";
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->actions().isEmpty());
    shot("03-main-menu");
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(test::runUntil([] { return QApplication::activePopupWidget() == nullptr; }, 5s));
    // A press on a control is the control's: the play control does not move
    // the window.
    QQuickItem* play = app->item(QStringLiteral("playControl"));
    ASSERT_TRUE(play);
    const QPoint control = app->window()->mapToGlobal(play->mapToScene(QPointF(play->width() / 2, play->height() / 2)).toPoint());
    xdotool(QStringList {QStringLiteral("mousemove")} + at(control));
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    xdotool(QStringList {QStringLiteral("mousemove")} + at(control + QPoint(-100, 80)));
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_EQ(frame().topLeft(), moved);

    // The next start puts it where the person left it.
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    startApp();
    EXPECT_EQ(frame().topLeft(), moved);
}

// Closed, the window is hidden while the app plays on; opened again from the
// menu, it comes back where it was, on the page the model shows, with the main
// menu's shortcuts.
TEST_F(MainWindowOnTheDesktop, ClosedItHidesAndOpensAgainWhereItWas)
{
    startApp();
    const QPoint where = frame().topLeft() + QPoint(-200, 40);
    app->window()->setPosition(where);
    ASSERT_TRUE(test::runUntil([&] { return frame().topLeft() == where; }, 5s));
    const QString title = app->window()->title();
    app->delegate().runMenuAction(MenuAction::closeWindow);
    ASSERT_TRUE(test::runUntil([&] { return !app->window()->isVisible(); }, 5s)) << "the window stayed open";
    ASSERT_NE(app->model(), nullptr);
    EXPECT_FALSE(app->model()->state().frequencyMenu);

    // Twice: a second close and opening work as the first.
    for (int round = 0; round < 2; ++round) {
        app->delegate().runMenuAction(MenuAction::show);
        ASSERT_TRUE(test::runUntil([&] { return app->window()->isExposed() && app->item(QStringLiteral("playControl")); }, 10s))
            << "no home page after opening again";
        EXPECT_EQ(frame().topLeft(), where);
        EXPECT_EQ(app->window()->title(), title);
        const auto* shortcuts = app->window()->findChild<MenuShortcuts*>();
        ASSERT_TRUE(shortcuts) << "the main menu's shortcuts are gone";
        EXPECT_FALSE(shortcuts->keys().empty());
        shot(round == 0 ? "04-opened-again" : "05-opened-again-twice");
        app->window()->close();
        ASSERT_TRUE(test::runUntil([&] { return !app->window()->isVisible(); }, 5s));
    }
}

// The main menu's shortcuts, typed on the keyboard of the X server while the
// window has the focus: wherever the keyboard focus is inside it, as long as
// the focused control does not take the key itself.
TEST_F(MainWindowOnTheDesktop, TheMainMenusShortcutsWorkWhileTheWindowHasFocus)
{
    startApp();
    SetupWindow& window = *app->window();
    PellowmarModel& model = *app->model();
    const auto focusWindow = [&] {
        app->delegate().runMenuAction(MenuAction::show);
        model.openPage(AppPage::Desktop);
        return test::runUntil([&] { return window.isExposed() && QGuiApplication::focusWindow() == &window; }, 5s);
    };
    const auto key = [&](const char* keys) { xdotool({QStringLiteral("key"), QString::fromUtf8(keys)}); };
    const auto hidden = [&] { return !window.isVisible() || window.windowStates().testFlag(Qt::WindowMinimized); };

    struct ShortcutCase {
        const char* keys;
        std::function<bool()> done;
    };
    const ShortcutCase cases[] = {
        {"ctrl+comma", [&] { return model.page() == AppPage::Settings; }},
        {"ctrl+h", hidden},
        {"ctrl+w", hidden},
        {"ctrl+m", hidden},
    };
    // With the keyboard focus nowhere in particular, then on the play control.
    for (const bool onControl : {false, true}) {
        for (const ShortcutCase& c : cases) {
            ASSERT_TRUE(focusWindow()) << "the window has no focus";
            if (onControl) {
                QQuickItem* play = app->item(QStringLiteral("playControl"));
                ASSERT_TRUE(play);
                play->forceActiveFocus(Qt::TabFocusReason);
            }
            key(c.keys);
            EXPECT_TRUE(test::runUntil(c.done, 5s)) << c.keys << (onControl ? " on a control" : "");
        }
    }
    ASSERT_TRUE(focusWindow());
    key("ctrl+q");
    EXPECT_TRUE(test::runUntil([&] { return app->quitRequested(); }, 10s)) << "ctrl+q did not quit";
}

TEST_F(MainWindowOnTheDesktop, AClickOnAWidgetReachesTheAppThroughItsDesktopEntry)
{
    startApp();
    // As the program does once it has launched, for the program itself.
    installDesktopEntry(userDesktopEntryPath(), QStringLiteral(PELLOWMAR_APP));
    ASSERT_TRUE(companions.host({QStringLiteral("add"), QStringLiteral("PellowmarGallerySlot3"), QStringLiteral("--at"),
        QStringLiteral("%1,%2").arg(gridLeft).arg(gridTop)}));
    ASSERT_TRUE(test::runUntil([&] { return shownWidgets() == 1; }, 30s)) << "the widget did not show";
    PellowmarModel& model = *app->model();
    model.openPage(AppPage::Help);
    ASSERT_TRUE(test::runUntil([&] { return model.page() == AppPage::Help; }, 5s));
    test::runUntil([] { return false; }, 1s);

    // The widget's "pellowmar://slot/2" goes through xdg-open and a second
    // start of the program, which hands it over: the app leaves the help page
    // for the home page.
    xdotool({QStringLiteral("mousemove"), QString::number(gridLeft + widgetSide / 2),
        QString::number(gridTop + widgetSide / 2), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(test::runUntil([&] { return model.page() == AppPage::Desktop; }, 20s))
        << "the link did not reach the app";
    shot("widget-link");
}

TEST_F(MainWindowOnTheDesktop, QuittingDuringAWidgetScanEndsWithinASecond)
{
    ASSERT_TRUE(placeWidgets(3, 3));
    test::runUntil([] { return false; }, 1s);
    const SystemServices services = liveSystemServices([] {});
    CancellationSource quit;
    int reports = 0;
    auto scan = services.locate(GridSize {3, 3}, {}, std::nullopt,
        [&reports](const GalleryScanProgress&) { ++reports; }, quit.token());
    ASSERT_TRUE(test::runUntil([&] { return reports > 0; }, 20s)) << "the scan reported nothing";

    // What a quit does: the flows are cancelled, then the application object
    // goes and waits for the workers without turning its event loop.
    quit.cancel();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(1000)) << "the scan waits for the main thread";
    std::printf("the scan let the quit go on after %lld ms\n", clock.elapsed());
    EXPECT_TRUE(test::runUntil([&] { return scan.isReady(); }, 5s));
}

} // namespace
} // namespace pellowmar
