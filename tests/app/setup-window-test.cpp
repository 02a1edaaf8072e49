// The main window's title area where the window manager cannot move windows
// (the offscreen platform has no window manager at all): the window follows
// the pointer itself, and a right press there asks for the main menu.
#include "app/setup-window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace pellowmar {
namespace {

class SetupWindowTitleArea : public testing::Test {
protected:
    SetupWindowTitleArea()
    {
        static int argc = 1;
        static char name[] = "pellowmar";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv); // lives as long as the test program
        window = std::make_unique<SetupWindow>(nullptr);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<SetupWindow> window;
};

TEST_F(SetupWindowTitleArea, ADragOnTheToolbarMovesTheWindowItself)
{
    const QPoint start = window->position();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(300, 30));
    QTest::mouseMove(window.get(), QPoint(250, 60));
    EXPECT_EQ(window->position(), start + QPoint(-50, 30));
    // The pressed point stays under the pointer, where it is let go.
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_EQ(window->position(), start + QPoint(-50, 30));
    QTest::mouseMove(window.get(), QPoint(200, 30));
    EXPECT_EQ(window->position(), start + QPoint(-50, 30));

    // Below the toolbar the page has the press.
    const QPoint moved = window->position();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(window.get(), QPoint(250, 260));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(250, 260));
    EXPECT_EQ(window->position(), moved);
}

TEST_F(SetupWindowTitleArea, ARightPressOnTheToolbarAsksForTheMainMenu)
{
    QSignalSpy menu(window.get(), &SetupWindow::mainMenuRequested);
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(300, 200));
    EXPECT_EQ(menu.count(), 0);
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(300, 30));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), window->mapToGlobal(QPoint(300, 30)));
}

} // namespace
} // namespace pellowmar
