// The main window on a 1920 x 1080 screen at scale 2, where its 760 x 640
// points do not fit: it takes the screen's available height and its content
// scrolls, under the wheel and to the control the keyboard focus moves to, so
// that the controls at the bottom of the home page stay reachable; another
// page shows from its top.
#include "app/setup-window.h"
#include "model/app-enums.h"
#include "model/pellowmar-model.h"
#include "tests/app/desktop-journey.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QScreen>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

class ScaledMainWindow : public test::DesktopJourney {
protected:
    // Before the application object exists: the whole test desktop, the app
    // and the programs it starts, at scale 2.
    void SetUp() override
    {
        qputenv("QT_SCALE_FACTOR", "2");
        DesktopJourney::SetUp();
    }
};

TEST_F(ScaledMainWindow, FitsTheScreenAndScrollsToItsLowestControls)
{
    startApp();
    SetupWindow& window = *app->window();
    ASSERT_EQ(window.devicePixelRatio(), 2.0);
    const QRect area = window.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(window.geometry())) << window.width() << "x" << window.height() << " on " << area.width()
                                                  << "x" << area.height();
    EXPECT_EQ(window.width(), 760);
    EXPECT_EQ(window.height(), std::min(640, area.height()));
    shot("01-top");

    // "Set up desktop" lies below the window's lower edge until the content
    // scrolls under the wheel.
    QQuickItem* apply = app->item(QStringLiteral("applyButton"));
    ASSERT_TRUE(apply);
    const auto applyBottom = [&] { return apply->mapToScene(QPointF(0, apply->height())).y(); };
    EXPECT_GT(applyBottom(), window.height());
    // Over the home page's right column; xdotool counts the screen's pixels.
    const QPoint over = window.mapToGlobal(QPoint(window.width() - 60, window.height() / 2)) * 2;
    xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y()),
        QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"), QStringLiteral("5")});
    EXPECT_TRUE(test::runUntil([&] { return applyBottom() <= window.height(); }, 5s))
        << "scrolled " << window.scroll() << ", the button ends at " << applyBottom();
    EXPECT_EQ(window.scroll(), window.canvasSize().height() - window.height());
    shot("02-scrolled");

    // The page it leads to shows from its top, the toolbar in view.
    app->model()->openPage(AppPage::Place);
    EXPECT_TRUE(test::runUntil([&] { return window.scroll() == 0; }, 5s)) << "scrolled " << window.scroll();
    app->model()->openPage(AppPage::Desktop);
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("applyButton")) != nullptr; }, 5s));
    apply = app->item(QStringLiteral("applyButton"));

    // Back up; a keyboard focus that moves to the button brings it into view.
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("6"), QStringLiteral("4")});
    ASSERT_TRUE(test::runUntil([&] { return window.scroll() == 0; }, 5s));
    apply->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(test::runUntil([&] { return applyBottom() <= window.height(); }, 5s));
}

} // namespace
} // namespace pellowmar
