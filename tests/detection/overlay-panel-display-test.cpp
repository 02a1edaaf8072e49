// The overlay panel on a real X11 desktop (openbox, with a compositor or
// without one) over our widget host's windows: laid exactly over the located
// grid, stacked above the widgets and below a normal window, back above the
// widgets after the window manager restacks them, showing a performer that
// moves with the widgets around it, and gone when ordered out.
#include "detection/gallery-locator.h"
#include "detection/stage-overlay-panel.h"
#include "detection-test-support.h"
#include "performance/stage-geometry.h"
#include "platform/x11-compositing-manager.h"
#include "platform/x11-stage-presenter.h"
#include "platform/x11-window-system.h"
#include "private-x-server.h"
#include "stage/stage-player-qt-clock.h"
#include "stage/stage-player.h"
#include "stage/stage-view-window.h"
#include "tests/stage/stage-window-fixtures.h"
#include "tests/store/store-fixture.h"
#include "widget-host-desktop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace pellowmar {
namespace {

using test::eventuallyProcessingEvents;

const QColor performerColour(220, 0, 0);

// Front-to-back places of the overlay, the frontmost and backmost host window
// and `other` in the window list.
struct Stacking {
    std::ptrdiff_t overlay = -1;
    std::ptrdiff_t frontHost = -1;
    std::ptrdiff_t other = -1;
    Rect overlayBounds;
};

Stacking stackingOf(const WindowSystem& windowSystem, std::uint32_t overlay, std::uint32_t other = 0)
{
    Stacking stacking;
    const auto windows = windowSystem.windows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const WindowInfo& window = windows[i];
        if (window.windowID == overlay) {
            stacking.overlay = std::ptrdiff_t(i);
            stacking.overlayBounds = window.bounds.value_or(Rect {});
        } else if (window.windowClass == widgetHostWindowClass && stacking.frontHost < 0) {
            stacking.frontHost = std::ptrdiff_t(i);
        } else if (other && window.windowID == other) {
            stacking.other = std::ptrdiff_t(i);
        }
    }
    return stacking;
}

bool within(const Rect& a, const Rect& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance
        && std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

struct Arrangement {
    const char* name;
    GridSize grid;
    int side;
    std::vector<int> slotsInPlaces;
};

// The performer's painted area in the stage's last picture, a pixel wider
// all round for its soft edge, in the panel's points at scale 1.
QRect performerArea(const StageViewWindow& window, Size size)
{
    QImage picture;
    QRectF painted;
    paintStageLayers(window.view().rootLayer(), size, 1, picture, painted);
    return painted.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Pixels of `shown` outside `performer` that differ from the widgets alone.
int differingAround(const QImage& shown, const QImage& widgetsAlone, const QRect& performer)
{
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += !performer.contains(x, y) && shown.pixel(x, y) != widgetsAlone.pixel(x, y);
    return differing;
}

class OverlayPanelDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(display) << "no DISPLAY: run under the test X session";
        ASSERT_TRUE(test::waitForWindowManager(display)) << "no window manager runs on " << display;
        windowSystem = openX11WindowSystem();
    }

    const char* display = std::getenv("DISPLAY");
    std::shared_ptr<const WindowSystem> windowSystem;
};

class OverlayPanelDisplay : public OverlayPanelDesktop, public ::testing::WithParamInterface<Arrangement> {};

TEST_P(OverlayPanelDisplay, liesOverTheWidgetsAboveThemAndBelowNormalWindows)
{
    const Arrangement& arrangement = GetParam();
    test::WidgetHostDesktop desktop(test::publicationOn(arrangement.grid));
    const auto widgets = test::gridPlacements(
        arrangement.slotsInPlaces, int(arrangement.grid.columns), arrangement.side, Point {200, 90});
    desktop.startHost(display, widgets);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop.hostLogs();

    std::vector<std::int64_t> order(std::size_t(arrangement.grid.cellCount()));
    std::iota(order.begin(), order.end(), 0);
    const GalleryCapture found = GalleryLocator(*windowSystem).locate(arrangement.grid, order, std::nullopt);
    Rect widgetUnion;
    for (const auto& widget : widgets)
        widgetUnion = widgetUnion.united(widget.bounds());
    ASSERT_EQ(found.grid.frame, widgetUnion);

    // The stage as the placement gives it: the measured geometry, played on
    // the real clock.
    StageTimeline timeline;
    auto player = test::solidPerformerPlayer(
        arrangement.grid, performerColour, 40, std::make_shared<QtStageClock>(), &timeline);
    player->setStage(player->composition(), found.grid.geometry);
    Rect size;
    for (const Rect& rect : player->geometry().rects)
        size = size.united(rect);

    // A normal window the user has open over part of the widgets, there
    // before the panel: a new window would otherwise map above it.
    test::SolidWindow normal(QColor(40, 60, 160));
    normal.setGeometry(int(widgetUnion.x()) + 40, int(widgetUnion.y()) + 40, 200, 120);
    normal.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return normal.isExposed(); }));
    const auto normalID = std::uint32_t(normal.winId());

    // The widgets as they look with nothing over them.
    const QRect area(int(widgetUnion.x()), int(widgetUnion.y()), int(widgetUnion.width()), int(widgetUnion.height()));
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    const QImage widgetsAlone = grab();

    const auto panel = makeDesktopOverlayPanel(player, windowSystem);
    auto& stage = dynamic_cast<StageOverlayPanel&>(*panel);
    const auto overlay = std::uint32_t(stage.window().winId());
    panel->setFrame(Rect(found.grid.frame.origin, size.size));
    panel->orderFront();
    player->setPlaying(true, false);
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return stage.window().isExposed(); }));

    // Exactly over the widgets, above every one of them and below the normal
    // window.
    Stacking seen;
    const auto inPlace = [&] {
        seen = stackingOf(*windowSystem, overlay, normalID);
        return seen.overlay >= 0 && seen.frontHost >= 0 && seen.other >= 0 && seen.other < seen.overlay
            && seen.overlay < seen.frontHost;
    };
    EXPECT_TRUE(eventuallyProcessingEvents(inPlace)) << "normal window at " << seen.other << ", overlay at "
                                                     << seen.overlay << ", front host window at " << seen.frontHost;
    EXPECT_TRUE(within(seen.overlayBounds, widgetUnion, 1));
    // The window manager raises a widget within its layer: the panel goes
    // back above it, still below the normal window.
    const test::WidgetPlacement& first = widgets.front();
    std::uint32_t hostWindow = 0;
    for (const WindowInfo& window : windowSystem->windows())
        if (window.windowClass == widgetHostWindowClass && window.bounds == first.bounds())
            hostWindow = window.windowID;
    ASSERT_NE(hostWindow, 0u);
    QProcess raise;
    raise.start("xdotool", {"windowraise", QString::number(hostWindow)});
    ASSERT_TRUE(raise.waitForFinished(10000));
    EXPECT_TRUE(eventuallyProcessingEvents(inPlace)) << "normal window at " << seen.other << ", overlay at "
                                                     << seen.overlay << ", front host window at " << seen.frontHost;

    // The performer moves: what the screen shows over the grid changes.
    const QImage before = grab();
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return grab() != before; })) << "the stage stood still";
    // Around the performer the widgets show exactly as they are, with a
    // compositing manager or without one. Paused, the stage keeps its last
    // frame, so the screen and the frame can be compared.
    player->setPlaying(false, false);
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return !stage.window().view().isLinkRunning(); }));
    const QRect performer = performerArea(stage.window(), size.size);
    int differing = 0;
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        differing = differingAround(grab(), widgetsAlone, performer);
        return differing == 0;
    })) << differing << " pixels around the performer differ from the widgets below";
    if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS")) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromUtf8(shots) + "/overlay-" + QString::fromLatin1(arrangement.name) + ".png");
    }

    // Without the normal window nothing covers the widgets: the panel never
    // counts as covering what it lies over.
    normal.hide();
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return stackingOf(*windowSystem, overlay, normalID).other < 0; }));
    EXPECT_FALSE(GalleryLocator(*windowSystem).windowState(found.grid.tiles).covered);

    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return stackingOf(*windowSystem, overlay).overlay < 0; }));
}

INSTANTIATE_TEST_SUITE_P(Grids, OverlayPanelDisplay,
    ::testing::Values(Arrangement {"2x2", {2, 2}, test::largeWidgetSide, {2, 0, 3, 1}},
        Arrangement {"3x3", {3, 3}, test::smallWidgetSide, {4, 7, 0, 2, 8, 5, 1, 6, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The stage's way to the screen fails while the performer plays (the X
// server refuses a request). Without a compositing manager the window, no
// longer cut to the performer, would cover the widgets with a black box: it
// is hidden instead, the performer stops drawing, and the next placement
// brings it back on a new way. With a manager, the window's backing store
// takes over, blended as before.
TEST_F(OverlayPanelDesktop, aFailedWayToTheScreenNeverShowsTheStageUncut)
{
    const GridSize grid {2, 2};
    test::WidgetHostDesktop desktop(test::publicationOn(grid));
    const auto widgets = test::gridPlacements({0, 1, 2, 3}, int(grid.columns), test::largeWidgetSide, Point {200, 90});
    desktop.startHost(display, widgets);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop.hostLogs();
    const GalleryCapture found = GalleryLocator(*windowSystem).locate(grid, {0, 1, 2, 3}, std::nullopt);
    const Rect widgetUnion = found.grid.frame;
    const QRect area(int(widgetUnion.x()), int(widgetUnion.y()), int(widgetUnion.width()), int(widgetUnion.height()));
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    const QImage widgetsAlone = grab();

    StageTimeline timeline;
    auto player = test::solidPerformerPlayer(grid, performerColour, 40, std::make_shared<QtStageClock>(), &timeline);
    player->setStage(player->composition(), found.grid.geometry);
    const auto panel = makeDesktopOverlayPanel(player, windowSystem);
    auto& stage = dynamic_cast<StageOverlayPanel&>(*panel);
    StageViewWindow& window = stage.window();
    // The first way fails a few frames into the play; any later one works.
    int opened = 0;
    window.setPresenterFactory([&](std::uintptr_t id) {
        return ++opened == 1 ? openRefusedX11StagePresenter(id, 5) : openX11StagePresenter(id);
    });
    // What the model hears: after each change, from the event loop.
    int told = 0;
    panel->setDrawingFailedChanged([&] { ++told; });
    const Rect frame(widgetUnion.origin, widgetUnion.size);
    panel->setFrame(frame);
    panel->orderFront();
    player->setPlaying(true, false);

    const auto aroundThePerformerShowsTheWidgets = [&](const char* when) {
        player->setPlaying(false, false);
        ASSERT_TRUE(eventuallyProcessingEvents([&] { return !window.view().isLinkRunning(); })) << when;
        const QRect performer = performerArea(window, widgetUnion.size);
        int differing = 0;
        EXPECT_TRUE(eventuallyProcessingEvents([&] {
            differing = differingAround(grab(), widgetsAlone, performer);
            return differing == 0;
        })) << differing << " pixels around the performer differ from the widgets below " << when;
        player->setPlaying(true, false);
    };

    if (x11CompositingManagerRuns()) {
        EXPECT_TRUE(eventuallyProcessingEvents([&] { return !window.presentsThroughPresenter(); }))
            << "the way to the screen never failed";
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(panel->drawingFailed());
        EXPECT_EQ(told, 0);
        aroundThePerformerShowsTheWidgets("through the backing store");
        return;
    }

    // Hidden, and so paused: the widgets show exactly as they are, not a
    // pixel of black over them.
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return !panel->isVisible() && !window.view().isLinkRunning(); }))
        << "the stage still shows after its way to the screen failed";
    EXPECT_TRUE(panel->drawingFailed());
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return told == 1; })) << "the failure was told " << told << " times";
    int differing = 0;
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        differing = differingAround(grab(), widgetsAlone, QRect());
        return differing == 0;
    })) << differing << " pixels over the widgets differ with the stage hidden";
    if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots) + "/overlay-failed-hidden.png");
    EXPECT_EQ(opened, 1) << "a hidden stage opened a new way";

    // The next placement shows it again on a new way, cut to the performer.
    panel->setFrame(frame);
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        return panel->isVisible() && window.presentsThroughPresenter() && window.view().isLinkRunning();
    })) << "the next placement did not bring the stage back";
    EXPECT_EQ(opened, 2);
    // Shown again by the caller's own placement, which it knows of.
    EXPECT_FALSE(panel->drawingFailed());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return grab() != widgetsAlone; })) << "the performer did not show";
    aroundThePerformerShowsTheWidgets("after the placement");
    if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots) + "/overlay-failed-back.png");

    // Ordered out, a placement leaves it hidden.
    panel->orderOut();
    panel->setFrame(frame);
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace pellowmar
