// The stage window on a real X11 desktop, with a compositing manager and
// without one: what lies under its transparent parts shows through, the
// performer is drawn over it (blended, or cut at half coverage and opaque),
// clicks pass through to the window below, and the link follows the window's
// mapping as the X server reports it. Its pictures reach the screen through
// the X server's shared memory exactly as presented, and a manager that
// starts or stops while the performer plays changes how the window is
// see-through at once.
#include "platform/painted-shape.h"
#include "platform/window-system.h"
#include "platform/x11-compositing-manager.h"
#include "platform/x11-stage-presenter.h"
#include "platform/x11-window-system.h"
#include "stage/stage-view-window.h"
#include "tests/stage/stage-player-fixtures.h"
#include "tests/stage/stage-window-fixtures.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace pellowmar {
namespace {

using test::eventuallyProcessingEvents;

const QColor backdropColour(0, 160, 0);
const QColor performerColour(220, 0, 0);

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

Connection connectToDisplay()
{
    return Connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
}

// The window's bounding region as the X server holds it; an uncut window's
// is its whole extent.
QRegion boundingShape(xcb_connection_t* connection, xcb_window_t window)
{
    std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(
            connection, xcb_shape_get_rectangles(connection, window, XCB_SHAPE_SK_BOUNDING), nullptr),
        &std::free);
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    return region;
}

// What the screen shows where the window lies, in device pixels.
QImage screenUnder(xcb_connection_t* connection, xcb_window_t window, QSize size)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr),
        &std::free);
    if (!at)
        return {};
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, at->dst_x, at->dst_y,
                std::uint16_t(size.width()), std::uint16_t(size.height()), ~0u),
            nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) != size.width() * size.height() * 4)
        return {};
    QImage pixels(size, QImage::Format_RGB32);
    std::memcpy(pixels.bits(), xcb_get_image_data(reply.get()), std::size_t(pixels.sizeInBytes()));
    return pixels;
}

// What the screen must show of a premultiplied picture over a backdrop of one
// colour: blended by a compositing manager; without one, the painted pixels
// at full strength and the backdrop everywhere else.
QImage expectedOnScreen(const QImage& picture, QColor below, bool composited)
{
    QImage shown(picture.size(), QImage::Format_RGB32);
    const QRgb backdrop = below.rgb();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const int a = qAlpha(p);
            QRgb out;
            if (composited) {
                const auto blend = [&](int top, int bottom) { return top + (bottom * (255 - a) + 127) / 255; };
                out = qRgb(blend(qRed(p), qRed(backdrop)), blend(qGreen(p), qGreen(backdrop)),
                    blend(qBlue(p), qBlue(backdrop)));
            } else {
                out = a >= paintedAlphaThreshold ? qUnpremultiply(p) : backdrop;
            }
            shown.setPixel(x, y, out | 0xff000000u);
        }
    }
    return shown;
}

// Pixels where the screen differs from what it must show by more than the
// rounding of a blend.
int differencesOnScreen(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return expected.width() * expected.height() + 1;
    int n = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            n += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 || std::abs(qBlue(a) - qBlue(b)) > 2;
        }
    }
    return n;
}

// The picture the window shows now, as the view paints it.
QImage currentPicture(const StageViewWindow& stage, double scale)
{
    QImage picture;
    QRectF painted;
    paintStageLayers(stage.view().rootLayer(), {double(stage.width()), double(stage.height())}, scale, picture, painted);
    return picture;
}

// A playing stage window over a plain window of its own, at a known place:
// what the stage does not paint must show the backdrop.
struct StageOverBackdrop {
    std::shared_ptr<test::FakeStageClock> clock = std::make_shared<test::FakeStageClock>();
    StageTimeline timeline;
    std::shared_ptr<StagePlayer> player = test::solidPerformerPlayer({2, 2}, performerColour, 32, clock, &timeline);
    test::SolidWindow backdrop {backdropColour};
    std::unique_ptr<StageViewWindow> stage;

    // Shows both and starts the play; false when either never came up.
    bool shown()
    {
        backdrop.setFlags(Qt::FramelessWindowHint);
        backdrop.setGeometry(200, 200, 500, 500);
        backdrop.show();
        if (!eventuallyProcessingEvents([&] { return backdrop.isExposed(); }))
            return false;
        stage = std::make_unique<StageViewWindow>(player);
        stage->setPresenterFactory([](std::uintptr_t window) { return openX11StagePresenter(window); });
        stage->setGeometry(250, 250, 344, 344);
        stage->show();
        if (!eventuallyProcessingEvents([&] { return stage->isExposed(); }))
            return false;
        player->setPlaying(true, false);
        return true;
    }
};

TEST(StageViewWindowDisplay, ShowsWhatLiesBelowAroundThePerformerAndLetsClicksThrough)
{
    int argc = 1;
    static char name[] = "stage-view-window-display-test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    StageOverBackdrop scene;
    ASSERT_TRUE(scene.shown());
    StageViewWindow& stage = *scene.stage;
    test::SolidWindow& backdrop = scene.backdrop;
    EXPECT_TRUE(stage.presentsThroughPresenter());

    // Listed as a window below normal ones: it never counts as covering the
    // widgets it is drawn over.
    const auto windowSystem = openX11WindowSystem();
    const auto windows = windowSystem->windows();
    const auto listed = std::find_if(windows.begin(), windows.end(),
        [&](const WindowInfo& w) { return w.windowID == std::uint32_t(stage.winId()); });
    ASSERT_NE(listed, windows.end());
    EXPECT_LT(listed->layer.value_or(normalWindowLayer), normalWindowLayer);

    // Where the screen shows the stage's pixels: performer pixels somewhere,
    // the backdrop through every transparent part.
    const QPoint origin = stage.mapToGlobal(QPoint(0, 0));
    QImage shot;
    const auto count = [&](QColor colour) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += near(shot.pixelColor(x, y), colour);
        return n;
    };
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), 344, 344).toImage();
        return count(performerColour) > 100;
    })) << "the performer never showed";
    // Pixel by pixel: the window below wherever nothing is painted, the
    // performer as painted, its soft edge blended or cut.
    const Connection connection = connectToDisplay();
    const bool composited = x11CompositingManagerRuns();
    const QImage expected = expectedOnScreen(currentPicture(stage, 1), backdropColour, composited);
    QImage screen;
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        screen = screenUnder(connection.get(), xcb_window_t(stage.winId()), expected.size());
        return differencesOnScreen(screen, expected) == 0;
    })) << differencesOnScreen(screen, expected) << " pixels differ "
        << (composited ? "with a compositing manager" : "without a compositing manager");

    // A window laid over the stage and taken away again: what it covered
    // shows the stage as before.
    test::SolidWindow cover(QColor(40, 60, 160));
    cover.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setGeometry(origin.x() + 60, origin.y() + 60, 240, 240);
    cover.show();
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        screen = screenUnder(connection.get(), xcb_window_t(stage.winId()), expected.size());
        return differencesOnScreen(screen, expected) > 200 * 200;
    })) << "the window over the stage did not show";
    cover.hide();
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        screen = screenUnder(connection.get(), xcb_window_t(stage.winId()), expected.size());
        return differencesOnScreen(screen, expected) == 0;
    })) << differencesOnScreen(screen, expected) << " pixels differ after the window over the stage went";

    // A click on the performer itself lands on the backdrop.
    QPoint drawn(-1, -1);
    for (int y = 0; y < shot.height() && drawn.x() < 0; ++y)
        for (int x = 0; x < shot.width() && drawn.x() < 0; ++x)
            if (near(shot.pixelColor(x, y), performerColour) && near(shot.pixelColor(x + 2, y + 2), performerColour))
                drawn = QPoint(x + 2, y + 2);
    ASSERT_GE(drawn.x(), 0);
    const QPoint at = origin + drawn;
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return backdrop.presses > 0; })) << "the click did not pass through the stage";

    // Taken off the screen by another client, the window learns it only from
    // the X server: its expose event stops the link, and mapping it again
    // starts the link and draws the performer at once.
    ASSERT_TRUE(stage.view().isLinkRunning());
    const auto xdo = [&](const char* command) {
        QProcess process;
        process.start("xdotool", {command, QString::number(stage.winId())});
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(xdo("windowunmap"));
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return !stage.view().isLinkRunning(); }))
        << "the link kept running in an unmapped window";
    EXPECT_TRUE(stage.isVisible()) << "only the X server knows";
    ASSERT_TRUE(xdo("windowmap"));
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return stage.view().isLinkRunning(); }));
    EXPECT_TRUE(eventuallyProcessingEvents([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0, origin.x(), origin.y(), 344, 344).toImage();
        return count(performerColour) > 100;
    })) << "the performer did not show again";

    // Hidden by the program itself: the same path through the expose event.
    stage.hide();
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return !stage.view().isLinkRunning(); }));
}

// A compositing manager that starts while the performer walks blends the
// window over the desktop from the next frame on; stopped while the stage is
// paused and presents nothing, it leaves the window cut to the performer
// again rather than a black square, and the walk goes on cut.
TEST(StageViewWindowDisplay, FollowsACompositingManagerThatStartsAndStopsDuringPlay)
{
    int argc = 1;
    static char name[] = "stage-view-window-display-test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const Connection connection = connectToDisplay();
    if (x11CompositingManagerRuns())
        GTEST_SKIP() << "a compositing manager runs already; this test starts its own (PELLOWMAR_X_COMPOSITOR=none)";

    StageOverBackdrop scene;
    ASSERT_TRUE(scene.shown());
    const auto& clock = scene.clock;
    const auto& player = scene.player;
    StageViewWindow& stage = *scene.stage;
    const double start = clock->time;

    const auto window = xcb_window_t(stage.winId());
    const QRegion whole(0, 0, 344, 344);
    const auto cut = [&] { return boundingShape(connection.get(), window) != whole; };
    // The walk goes on while waiting: every wait sees new frames presented.
    const auto walking = [&](const std::function<bool()>& ready) {
        return eventuallyProcessingEvents([&] {
            clock->time = start + std::fmod(clock->time - start + 0.05, 6.0);
            player->update();
            return ready();
        });
    };
    int differing = 0;
    const auto showsPicture = [&](bool composited) {
        const QImage expected = expectedOnScreen(currentPicture(stage, 1), backdropColour, composited);
        differing = differencesOnScreen(screenUnder(connection.get(), window, expected.size()), expected);
        return differing == 0;
    };
    EXPECT_TRUE(cut());
    EXPECT_TRUE(walking([&] { return showsPicture(false); })) << differing << " pixels differ";

    QProcess manager;
    manager.start("xcompmgr", {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(walking([&] { return x11CompositingManagerRuns(); })) << "xcompmgr did not start";
    EXPECT_TRUE(walking([&] { return !cut(); })) << "still cut under a compositing manager";
    EXPECT_TRUE(walking([&] { return showsPicture(true); })) << differing << " pixels differ, blended";

    player->setPlaying(false, false);
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return !stage.view().isLinkRunning(); }));
    manager.terminate();
    ASSERT_TRUE(manager.waitForFinished(10000));
    EXPECT_TRUE(eventuallyProcessingEvents(cut)) << "not cut again when the compositing manager stopped";
    EXPECT_TRUE(eventuallyProcessingEvents([&] { return showsPicture(false); })) << differing << " pixels differ, paused";

    player->setPlaying(true, false);
    EXPECT_TRUE(walking([&] { return showsPicture(false); })) << differing << " pixels differ, walking on";
    if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots) + "/stage-manager-stopped.png");
}

// The window's own pixels as the X server holds them (under a compositor,
// not what lies below), one 32-bit word per pixel; null when it cannot tell.
QImage windowPixels(xcb_connection_t* connection, xcb_window_t window, QSize size)
{
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, std::uint16_t(size.width()),
                std::uint16_t(size.height()), ~0u),
            nullptr),
        &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) != size.width() * size.height() * 4)
        return {};
    QImage pixels(size, reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    std::memcpy(pixels.bits(), xcb_get_image_data(reply.get()), std::size_t(pixels.sizeInBytes()));
    return pixels;
}

// Pixels where the window differs from the picture; alpha counts where the
// window has it.
int differences(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return shown.width() * shown.height() + 1;
    const QRgb mask = shown.hasAlphaChannel() ? 0xffffffff : 0xffffff;
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            n += (shown.pixel(x, y) & mask) != (expected.pixel(x, y) & mask);
    return n;
}

class StagePresenterDisplay : public testing::TestWithParam<const char*> { };

TEST_P(StagePresenterDisplay, ShowsEveryFrameAsPresentedAlsoAfterAResize)
{
    // Before the application object exists, as a user's setting would be.
    qputenv("QT_SCALE_FACTOR", GetParam());
    int argc = 1;
    static char name[] = "stage-view-window-display-test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const double scale = std::atof(GetParam());

    auto clock = std::make_shared<test::FakeStageClock>();
    StageTimeline timeline;
    auto player = test::solidPerformerPlayer({2, 2}, performerColour, 32, clock, &timeline);
    test::SolidWindow backdrop(backdropColour);
    backdrop.setFlags(Qt::FramelessWindowHint);
    backdrop.setGeometry(60, 60, 500, 500);
    backdrop.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return backdrop.isExposed(); }));
    StageViewWindow stage(player);
    stage.setPresenterFactory([](std::uintptr_t window) { return openX11StagePresenter(window); });
    stage.setGeometry(100, 100, 344, 344);
    stage.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return stage.isExposed(); }));
    player->setPlaying(true, false);

    const Connection connection = connectToDisplay();
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    const bool composited = x11CompositingManagerRuns();

    // Entrance, then one act per tile: the performer stands in another place
    // at each step, in a window of two sizes.
    const double start = clock->time;
    const QSize sizes[] = {{344, 344}, {400, 300}};
    for (const QSize size : sizes) {
        if (stage.size() != size) {
            stage.resize(size);
            ASSERT_TRUE(eventuallyProcessingEvents([&] { return stage.size() == size && stage.isExposed(); }));
        }
        for (const double t : {0.5, 2.5, 3.5, 4.5, 5.5}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " at " << t << " s");
            clock->time = start + t;
            player->update(); // renders the new moment at once
            ASSERT_TRUE(stage.presentsThroughPresenter());
            QImage expected;
            QRectF painted;
            paintStageLayers(stage.view().rootLayer(), {double(size.width()), double(size.height())}, scale, expected,
                painted);
            ASSERT_EQ(expected.size(), size * scale);
            // The picture travels on the presenter's own connection, so this
            // one may ask before the server has drawn it. Under a manager the
            // window's own pixels are the picture exactly.
            if (composited) {
                QImage shown;
                EXPECT_TRUE(eventuallyProcessingEvents([&] {
                    shown = windowPixels(connection.get(), xcb_window_t(stage.winId()), expected.size());
                    return differences(shown, expected) == 0;
                })) << differences(shown, expected) << " pixels differ";
            }
            const QImage onScreen = expectedOnScreen(expected, backdropColour, composited);
            QImage screen;
            EXPECT_TRUE(eventuallyProcessingEvents([&] {
                screen = screenUnder(connection.get(), xcb_window_t(stage.winId()), onScreen.size());
                return differencesOnScreen(screen, onScreen) == 0;
            })) << differencesOnScreen(screen, onScreen) << " pixels on screen differ";
            if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"); shots && t == 3.5) {
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots)
                    + QString::fromLatin1("/stage-presenter-%1-%2x%3-%4.png")
                          .arg(GetParam())
                          .arg(size.width())
                          .arg(size.height())
                          .arg(composited ? "composited" : "shaped"));
            }
        }
    }
    qunsetenv("QT_SCALE_FACTOR");
}

INSTANTIATE_TEST_SUITE_P(Scales, StagePresenterDisplay, testing::Values("1", "2"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string("scale") + info.param; });

} // namespace
} // namespace pellowmar
