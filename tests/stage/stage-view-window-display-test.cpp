// The stage window on a real X11 desktop with a compositor: what lies under
// its transparent parts shows through, the performer is drawn over it, clicks
// pass through to the window below, and the link follows the window's
// mapping as the X server reports it. Its pictures reach the screen through
// the X server's shared memory exactly as presented.
#include "platform/window-system.h"
#include "platform/x11-stage-presenter.h"
#include "platform/x11-window-system.h"
#include "stage/stage-view-window.h"
#include "tests/stage/stage-player-fixtures.h"
#include "tests/stage/stage-window-fixtures.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace pellowmar {
namespace {

using test::eventuallyProcessingEvents;

const QColor backdropColour(0, 160, 0);
const QColor performerColour(220, 0, 0);

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

TEST(StageViewWindowDisplay, ShowsWhatLiesBelowAroundThePerformerAndLetsClicksThrough)
{
    int argc = 1;
    static char name[] = "stage-view-window-display-test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    auto clock = std::make_shared<test::FakeStageClock>();
    StageTimeline timeline;
    auto player = test::solidPerformerPlayer({2, 2}, performerColour, 32, clock, &timeline);

    test::SolidWindow backdrop(backdropColour);
    backdrop.setFlags(Qt::FramelessWindowHint);
    backdrop.setGeometry(200, 200, 500, 500);
    backdrop.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return backdrop.isExposed(); }));

    StageViewWindow stage(player);
    stage.setPresenterFactory([](std::uintptr_t window) { return openX11StagePresenter(window); });
    stage.setGeometry(250, 250, 344, 344);
    stage.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return stage.isExposed(); }));
    player->setPlaying(true, false);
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
    EXPECT_TRUE(near(shot.pixelColor(2, 2), backdropColour)) << "a transparent corner shows the window below";
    EXPECT_GT(count(backdropColour), 344 * 344 / 2);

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
    StageViewWindow stage(player);
    stage.setPresenterFactory([](std::uintptr_t window) { return openX11StagePresenter(window); });
    stage.setGeometry(100, 100, 344, 344);
    stage.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return stage.isExposed(); }));
    player->setPlaying(true, false);

    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);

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
            QImage shown;
            // The picture travels on the presenter's own connection, so this
            // one may ask before the server has drawn it.
            EXPECT_TRUE(eventuallyProcessingEvents([&] {
                shown = windowPixels(connection.get(), xcb_window_t(stage.winId()), expected.size());
                return differences(shown, expected) == 0;
            })) << differences(shown, expected) << " pixels differ";
            if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"); shots && t == 3.5) {
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots)
                    + QString::fromLatin1("/stage-presenter-%1-%2x%3.png").arg(GetParam()).arg(size.width()).arg(size.height()));
            }
        }
    }
    qunsetenv("QT_SCALE_FACTOR");
}

INSTANTIATE_TEST_SUITE_P(Scales, StagePresenterDisplay, testing::Values("1", "2"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string("scale") + info.param; });

} // namespace
} // namespace pellowmar
