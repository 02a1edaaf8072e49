// The stage window on a real X11 desktop with a compositor: what lies under
// its transparent parts shows through, the performer is drawn over it, clicks
// pass through to the window below, and the link follows the window's
// mapping as the X server reports it.
#include "platform/window-system.h"
#include "platform/x11-window-system.h"
#include "stage/stage-view-window.h"
#include "tests/stage/stage-player-fixtures.h"
#include "tests/stage/stage-window-fixtures.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>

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
    stage.setGeometry(250, 250, 344, 344);
    stage.show();
    ASSERT_TRUE(eventuallyProcessingEvents([&] { return stage.isExposed(); }));
    player->setPlaying(true, false);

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

} // namespace
} // namespace pellowmar
