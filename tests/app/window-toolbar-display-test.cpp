// The main window moved by the empty part of its toolbar on every page, with
// real pointer events through the X server: to a new place, and as far off
// the screen's edges as it lets a window go while enough of the toolbar stays
// on screen to bring it back. The same program runs at scale 1 and at scale 2
// (PELLOWMAR_TEST_SCALE), where the window fills the screen's height.
#include "app/setup-window.h"
#include "model/app-enums.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "tests/app/desktop-journey.h"
#include "ui/logic/window-geometry.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QScreen>

#include <optional>
#include <ostream>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

constexpr int scale = PELLOWMAR_TEST_SCALE;

struct PageCase {
    const char* name;
    AppPage page;
    // An item the page shows once it is up.
    const char* shown;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class WindowToolbar : public test::DesktopJourney, public testing::WithParamInterface<PageCase> {
protected:
    void SetUp() override
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        DesktopJourney::SetUp();
    }

    QRect frame() const { return app->window()->geometry(); }

    // A point of the screen, in points, as xdotool takes it: in pixels.
    static QStringList at(QPoint point)
    {
        return {QString::number(point.x() * scale), QString::number(point.y() * scale)};
    }

    // Presses the left button at `from` (screen points), moves the pointer in
    // steps to `to` and lets go there.
    void drag(QPoint from, QPoint to)
    {
        xdotool(QStringList {QStringLiteral("mousemove")} + at(from));
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 4; ++step)
            xdotool(QStringList {QStringLiteral("mousemove")} + at(from + (to - from) * step / 4));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        test::runUntil([] { return false; }, 300ms);
    }

    // A point of the toolbar where no control is, in the window's points, at
    // `x` from the window's left edge: half way down the toolbar, or above the
    // panel on the settings page, where the panel's backdrop covers it.
    QPoint grip(int x) const
    {
        if (GetParam().page == AppPage::Settings)
            return {x, 8};
        return {x, int(toolbarHeight(app->window()->canvasSize().height()) / 2)};
    }
    // Drags the window by its toolbar point `x` points from its left edge
    // (`y` from its top when given: above the controls, the toolbar is empty
    // from end to end).
    QRect dragBy(int x, QPoint to, std::optional<int> y = {})
    {
        drag(frame().topLeft() + (y ? QPoint(x, *y) : grip(x)), to);
        test::runUntil([] { return false; }, 200ms);
        return frame();
    }
};

TEST_P(WindowToolbar, MovesTheWindowAndKeepsItsToolbarWithinReach)
{
    startApp();
    ASSERT_EQ(app->window()->devicePixelRatio(), double(scale));
    const AppPage page = GetParam().page;
    app->model()->openPage(page);
    ASSERT_TRUE(test::runUntil([&] { return app->item(QString::fromUtf8(GetParam().shown)) != nullptr; }, 10s));
    test::runUntil([] { return false; }, 300ms);
    const QRect area = app->window()->screen()->availableGeometry();
    const QRect screen = app->window()->screen()->geometry();
    const QRect first = frame();
    ASSERT_TRUE(area.contains(first));
    shot("01-before");

    // Left and down, within the screen.
    const QPoint shift(-150, 40);
    const QPoint from = first.topLeft() + grip(360);
    drag(from, from + shift);
    EXPECT_TRUE(test::runUntil(
        [&] { return (frame().topLeft() - (first.topLeft() + shift)).manhattanLength() <= 2; }, 5s))
        << "the window stayed at " << frame().x() << "," << frame().y() << " from " << first.x() << "," << first.y();
    shot("02-moved");

    // Held by the brand area and taken to the screen's right edge, it hangs
    // over it until a quarter of it is left; to the bottom, until only its
    // toolbar is left; to the top, no further than the screen's top.
    const int quarter = first.width() / 4;
    const int toolbar = int(toolbarHeight(app->window()->canvasSize().height()));
    const QPoint middle = area.topLeft() + QPoint(area.width() - first.width(), area.height() - first.height()) / 2;
    QRect now = dragBy(120, QPoint(screen.right(), frame().y() + grip(120).y()));
    EXPECT_EQ(now.x(), area.x() + area.width() - quarter);
    shot("03-off-the-right");
    now = dragBy(120, QPoint(frame().x() + 120, screen.bottom()));
    EXPECT_EQ(now.y(), area.y() + area.height() - toolbar);
    shot("04-off-the-bottom");
    now = dragBy(120, QPoint(frame().x() + 120, screen.top()));
    EXPECT_EQ(now.y(), area.y());
    // Back to the middle, held left of the tray in the screen's corner.
    now = dragBy(60, middle + grip(60));
    ASSERT_TRUE(area.contains(now)) << now.x() << "," << now.y();
    // Held by its right end and taken to the left edge.
    now = dragBy(first.width() - 20, QPoint(screen.left(), frame().y() + grip(0).y()));
    EXPECT_EQ(now.x(), area.x() + quarter - first.width());
    shot("05-off-the-left");

    // What is left of the toolbar brings it back.
    now = dragBy(first.width() - 100, middle + QPoint(first.width() - 100, 8), 8);
    EXPECT_TRUE(area.contains(now)) << now.x() << "," << now.y();
    EXPECT_EQ(app->model()->state().page, page) << "a drag is not a click";
    shot("06-back");

    // On the settings page a click on the backdrop over the toolbar still
    // closes the panel.
    if (page == AppPage::Settings) {
        xdotool(QStringList {QStringLiteral("mousemove")} + at(frame().topLeft() + grip(360)));
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(test::runUntil([&] { return app->model()->state().page == AppPage::Desktop; }, 5s));
        EXPECT_EQ(frame().topLeft(), now.topLeft());
    }
}

// Named after the scale, so that the two programs' tests differ by name.
INSTANTIATE_TEST_SUITE_P(PELLOWMAR_TEST_SCALE_NAME, WindowToolbar,
    testing::Values(PageCase {"home", AppPage::Desktop, "homePage"},
        PageCase {"placement", AppPage::Place, "flowPage"}, PageCase {"permission", AppPage::Permission, "flowPage"},
        PageCase {"process", AppPage::LocateError, "processPage"},
        PageCase {"settings", AppPage::Settings, "settingsPanel"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
