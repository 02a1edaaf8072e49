/*
 * Fixture for tests that drive the app on a real X11 desktop. SetUp requires the demo content,
 * serves it and starts a widget host through `companions`; tests then start the app, or only
 * install its content, publish a desktop and place widgets. The helpers place host widgets on a
 * grid, count the ones drawn, detect playback by comparing screen captures, drive input with
 * xdotool and save screenshots. TearDown drops the app, then sends SIGTERM to every widget host
 * other than the companion one.
 */
#include "tests/app/desktop-journey.h"

#include "app/setup-window.h"
#include "content/desktop-composition.h"
#include "content/performer.h"
#include "platform/window-system.h"
#include "platform/x11-window-system.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"
#include "tests/support/demo-content-required.h"

#include <QImage>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <csignal>
#include <unistd.h>

namespace pellowmar::test {

using namespace std::chrono_literals;

DesktopJourney::DesktopJourney() = default;
DesktopJourney::~DesktopJourney() = default;

void DesktopJourney::SetUp()
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("site/v1/manifest.json");
    site = demoSite();
    widgetApplication();
    windows = openX11WindowSystem();
    ASSERT_FALSE(companions.serveContent(site).isEmpty());
    ASSERT_TRUE(companions.startWidgetHost());
}

void DesktopJourney::TearDown()
{
    app.reset();
    // A host the app started on its own outlives it; it must not stay on the
    // desktop of the tests that follow.
    if (!windows)
        return;
    // 0 when no companion host runs; it and this process are spared, and every other owner of a
    // host window is sent SIGTERM.
    const qint64 ours = companions.widgetHost() ? companions.widgetHost()->processId() : 0;
    for (const std::int32_t pid : hostProcesses())
        if (pid != ours && pid != ::getpid())
            ::kill(pid, SIGTERM);
}

std::set<std::int32_t> DesktopJourney::hostProcesses() const
{
    std::set<std::int32_t> found;
    for (const WindowInfo& window : windows->windows())
        if (window.windowClass == "dev.pellowmar.widget-host" && window.ownerPID)
            found.insert(*window.ownerPID);
    return found;
}

QRect DesktopJourney::gridArea(int rows, int columns, int left, int top)
{
    // For 2 rows by 3 columns: the width is 3 sides plus 2 gaps and the height is 2 sides plus 1
    // gap.
    return QRect(left, top, columns * widgetSide + (columns - 1) * widgetGap, rows * widgetSide + (rows - 1) * widgetGap);
}

bool DesktopJourney::placeWidgets(int rows, int columns)
{
    for (int slot = 0; slot < rows * columns; ++slot) {
        // Slots fill row by row: with 3 columns, slot 4 is column 1 of row 1.
        const int x = gridLeft + (slot % columns) * (widgetSide + widgetGap);
        const int y = gridTop + (slot / columns) * (widgetSide + widgetGap);
        // Widget names count from 1: slot 0 is PellowmarGallerySlot1.
        if (!companions.host({QStringLiteral("add"), QStringLiteral("PellowmarGallerySlot%1").arg(slot + 1),
                QStringLiteral("--at"), QStringLiteral("%1,%2").arg(x).arg(y)}))
            return false;
    }
    // The host answers a change before it draws it: a new widget shows once
    // its picture is drawn. A person goes on once they see the widgets.
    return runUntil([&] { return shownWidgets() >= rows * columns; }, 30s);
}

int DesktopJourney::shownWidgets() const
{
    int shown = 0;
    for (const WindowInfo& window : windows->windows())
        if (window.windowClass == "dev.pellowmar.widget-host" && window.bounds
            && std::abs(window.bounds->width() - window.bounds->height()) < 1)
            ++shown;
    return shown;
}

bool DesktopJourney::playsOver(const QRect& area, std::chrono::milliseconds deadline)
{
    QImage before = screenPixels(*windows, area.x(), area.y(), area.width(), area.height());
    int changes = 0;
    return runUntil([&] {
        QTest::qWait(150);
        const QImage now = screenPixels(*windows, area.x(), area.y(), area.width(), area.height());
        // Counts differing captures in a row; a single unchanged capture resets it, so success
        // needs 4 changes in a row about 150 ms apart.
        changes = now == before ? 0 : changes + 1;
        before = now;
        return changes >= 4;
    }, deadline);
}

void DesktopJourney::startApp()
{
    app = std::make_unique<RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(runUntil([&] { return app->model() != nullptr; }, 120s)) << "the first download did not end";
    ASSERT_TRUE(runUntil([&] { return app->item(QStringLiteral("homePage")) && app->window()->isExposed(); }, 10s));
    // Runs the loop 300 ms more so the home page settles before the test acts.
    runUntil([] { return false; }, 300ms);
}

void DesktopJourney::installContent()
{
    app = std::make_unique<RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(runUntil([&] { return app->model() != nullptr; }, 120s)) << "the first download did not end";
    // Quits after the first download, leaving the content installed for a later startApp.
    ASSERT_TRUE(app->quit(10s));
    app.reset();
}

void DesktopJourney::publishNineWidgets()
{
    const Performer* inkball = nullptr;
    for (const Performer& performer : Performer::builtIn())
        if (performer.id == "inkball")
            inkball = &performer;
    ASSERT_TRUE(inkball);
    PublishedDesktop publication;
    publication.revision = Uuid::random();
    publication.composition = DesktopComposition::opening(*inkball);
    publication.date = Date::now();
    // Slots 0 to 8 in order, so placeWidgets(3, 3) puts slot n on cell n.
    publication.widgetOrder = std::vector<std::int64_t> {0, 1, 2, 3, 4, 5, 6, 7, 8};
    SharedStore(user.container()).publish(publication);
    ASSERT_TRUE(placeWidgets(3, 3));
}

void DesktopJourney::xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // Waits up to 10 s for xdotool to exit, then 150 ms more for the app to handle its input.
    runUntil([&] { return tool.state() == QProcess::NotRunning; }, 10s);
    runUntil([] { return false; }, 150ms);
}

void DesktopJourney::shot(const std::string& name)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const auto folder = screenshotFolder(std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(folder);
    if (app)
        app->screenshot(folder / (name + ".png"));
    // The first display is captured even when no app is running.
    windows->capture(windows->displays().front())
        .save(QString::fromStdString((folder / (name + "-desktop.png")).string()));
}

} // namespace pellowmar::test
