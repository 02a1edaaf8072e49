#pragma once
// What every journey on the test desktop starts from: a user of its own, the
// demo content served on loopback, the widget host running, and the window
// server to look at. Helpers place widgets in a grid with the host's command
// line, tell whether the performer plays over an area, and leave screenshots
// in the test's folder.
#include "tests/app/running-app.h"

#include <gtest/gtest.h>

#include <QRect>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace pellowmar::test {

class DesktopJourney : public testing::Test {
protected:
    // The host's "small" widgets, in points, and the gap the grid fitting
    // expects between neighbours.
    static constexpr int widgetSide = 164;
    static constexpr int widgetGap = 16;
    // Near the top left where new widgets appear, away from the main window
    // at the right edge of the screen.
    static constexpr int gridLeft = 40;
    static constexpr int gridTop = 120;

    DesktopJourney();
    ~DesktopJourney() override;

    void SetUp() override;
    void TearDown() override;

    // The screen area of a grid of widgets whose top-left one stands at
    // (left, top).
    static QRect gridArea(int rows, int columns, int left = gridLeft, int top = gridTop);
    // Adds the widgets of slots 1 to rows x columns in row order with the
    // host's command line, and waits until they show; false when the host
    // refused one or they did not all show.
    bool placeWidgets(int rows, int columns);
    // How many of the host's widget windows are on the desktop now.
    int shownWidgets() const;
    // The processes that show widget host windows now.
    std::set<std::int32_t> hostProcesses() const;
    // The pixels over `area` keep changing: the performer plays there.
    bool playsOver(const QRect& area, std::chrono::milliseconds deadline);
    // Starts the app and waits for its home page in a shown window.
    void startApp();
    // The first launch downloads the content and starts the model on it; the
    // app quits again.
    void installContent();
    // A 3x3 story published as the app left it, and its nine widgets placed
    // in order, so that the next launch finds them and plays.
    void publishNineWidgets();
    // Runs xdotool while this process's event loop keeps turning, so that
    // the app answers the window server meanwhile.
    static void xdotool(const QStringList& arguments);
    // The app's window and the whole desktop, as `name`.png and
    // `name`-desktop.png in the test's folder.
    void shot(const std::string& name);

    TestUser user;
    Companions companions;
    std::filesystem::path site;
    std::unique_ptr<const WindowSystem> windows;
    std::unique_ptr<RunningApp> app;
};

} // namespace pellowmar::test
