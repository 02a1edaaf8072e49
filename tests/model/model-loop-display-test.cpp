// The whole loop on a real X11 desktop (openbox and a compositor): the model
// with the app's live system services applies an arrangement of the demo
// content to our widget host's widgets, lays the stage over them and, with
// nothing but its follow timer watching, follows them when the host moves them
// long after the placement, pauses while a window covers one and plays on over
// displays split and joined; a host that ends is started again and its widgets
// played over again; a scale setting changed while both run keeps the widgets
// found; and a widget host that hangs or answers nonsense ends the run with
// its error instead of a hang, while one that is gone is started and asked.
#include "app/live-system-services.h"
#include "base/file.h"
#include "content/content-catalog-loading.h"
#include "content/desktop-draft.h"
#include "detection/stage-overlay-panel.h"
#include "model/flow-failure.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/user-settings.h"
#include "platform/system-events.h"
#include "platform/widget-center-error.h"
#include "platform/widget-host-socket.h"
#include "platform/x11-window-system.h"
#include "private-x-server.h"
#include "stage/stage-player.h"
#include "store/published-desktop.h"
#include "tests/app/fake-widget-host.h"
#include "tests/support/async-test.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/eventually.h"
#include "tests/support/fake-defaults.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"
#include "widget-host-desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <list>
#include <sys/stat.h>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

bool within(const Rect& a, const Rect& b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance
        && std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

std::string describe(const std::optional<Rect>& r)
{
    if (!r)
        return "nowhere";
    return std::to_string(int(r->x())) + "," + std::to_string(int(r->y())) + " " + std::to_string(int(r->width()))
        + "x" + std::to_string(int(r->height()));
}

// What a failed run recorded, for the failure message of a test.
std::string failureText(const std::optional<FlowFailure>& failure)
{
    if (!failure)
        return "no failure";
    if (const auto* other = std::get_if<FlowFailure::Other>(&failure->reason))
        return other->text;
    if (const auto* alignment = std::get_if<GalleryAlignmentError>(&failure->reason))
        return alignment->description();
    std::string text = "not read:";
    for (int slot : std::get<FlowFailure::NotRead>(failure->reason).slotList)
        text += " " + std::to_string(slot);
    return text;
}

Rect unionOf(const std::vector<test::WidgetPlacement>& widgets)
{
    Rect all;
    for (const auto& widget : widgets)
        all = all.united(widget.bounds());
    return all;
}

// The whole screen, for a person to look at, where PELLOWMAR_SCREENSHOTS names
// a folder.
void saveScreenshot(const QString& name)
{
    if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(shots) + "/" + name + ".png");
}

// A normal window of this program, managed by the window manager.
class PlainWindow final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(0, 0, width(), height()), QColor(40, 60, 160)); }
};

// The model on a copy of the demo content in the group container that the
// widget host reads, with the app's live services.
class LoopDesk {
public:
    LoopDesk()
        : desktop(test::demoContent("version"))
    {
        // The launch installs the version's directory before the model starts.
        loadContentCatalog(desktop.contentFolder() / "catalog.json", true);
        defaults->set("language", "zh-Hans");
        settings::live.write(*defaults, true);
    }

    std::unique_ptr<PellowmarModel> start()
    {
        ModelStart inputs;
        inputs.contentFolder = desktop.contentFolder();
        inputs.resourcesFolder = std::filesystem::path(PELLOWMAR_SOURCE_DIR) / "ui" / "resources";
        inputs.storeRoot = desktop.store().root();
        inputs.defaults = defaults;
        inputs.services = liveSystemServices([] {});
        return PellowmarModel::start(std::move(inputs));
    }

    test::WidgetHostDesktop desktop;
    std::shared_ptr<test::FakeDefaults> defaults = std::make_shared<test::FakeDefaults>();
};

// The free performer of the demo content, on any grid.
DesktopDraft miraOn(GridSize grid)
{
    std::vector<std::optional<std::int64_t>> scenes;
    for (std::int64_t cell = 0; cell < grid.cellCount(); ++cell)
        scenes.push_back(201 + cell);
    return DesktopDraft {"mira", grid, scenes, {}, {}};
}

struct LoopCase {
    const char* name;
    GridSize grid;
    int side;
    std::vector<int> slotsInPlaces;
    // How long after the placement the host moves the widgets; a window
    // covers one ten seconds after that.
    std::chrono::seconds moveAfter;
};

// Runs the event loop until `at`.
void runUntilTime(std::chrono::steady_clock::time_point at)
{
    test::runUntil([&] { return std::chrono::steady_clock::now() >= at; }, std::chrono::minutes(2));
}

class LoopDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display) << "no DISPLAY: run under the test X session";
        ASSERT_FALSE(test::demoContent("version").empty()) << "PELLOWMAR_DEMO_CONTENT names no demo content";
        ASSERT_TRUE(test::waitForWindowManager(display)) << "no window manager runs on " << display;
        windowSystem = openX11WindowSystem();
    }

    // The overlay panel's window, once the model has made it.
    static QWindow* overlayWindow()
    {
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->title() == QLatin1String(StageOverlayPanel::title))
                return window;
        return nullptr;
    }

    // Where the X server has a window now, with its place front to back;
    // none when it is not shown.
    std::optional<std::pair<Rect, std::size_t>> placeOf(std::uint32_t id) const
    {
        const auto windows = windowSystem->windows();
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i].windowID == id && windows[i].bounds)
                return std::pair {*windows[i].bounds, i};
        return std::nullopt;
    }

    std::optional<Rect> boundsOf(std::uint32_t id) const
    {
        const auto place = placeOf(id);
        return place ? std::optional(place->first) : std::nullopt;
    }

    // Asks the host, as a person would from a terminal.
    static void runHostCommand(const QStringList& arguments)
    {
        QProcess host;
        host.start(QStringLiteral(PELLOWMAR_WIDGET_HOST), arguments);
        ASSERT_TRUE(host.waitForFinished(10000));
        ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    }

    const char* display = std::getenv("DISPLAY");
    std::unique_ptr<WindowSystem> windowSystem;
};

class ModelLoopDisplay : public LoopDisplay, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(ModelLoopDisplay, laysTheStageOverTheWidgetsFollowsThemPausesWhileCoveredAndRefits)
{
    const LoopCase& loop = GetParam();
    LoopDesk desk;
    const auto widgets = test::gridPlacements(loop.slotsInPlaces, int(loop.grid.columns), loop.side, Point {200, 90});
    const Rect widgetUnion = unionOf(widgets);

    // The links the widgets open land in a file, through a stand-in for the
    // desktop's link opener.
    test::TempDir tools;
    const auto opened = tools / "opened.txt";
    tools.write("bin/xdg-open", "#!/bin/sh\necho \"$@\" >> '" + opened.string() + "'\n");
    ::chmod((tools / "bin/xdg-open").c_str(), 0755);
    desk.desktop.startHost(
        display, widgets, test::Environment {{"PATH", (tools / "bin").string() + ":" + std::getenv("PATH")}});
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desk.desktop.hostLogs();
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", desk.desktop.runtimeFolder(0).string());

    // A normal window the user has open away from the widgets, there before
    // the stage.
    PlainWindow normal;
    normal.setGeometry(1500, 800, 200, 120);
    normal.show();
    ASSERT_TRUE(test::runUntil([&] { return normal.isExposed(); }));
    const auto normalID = std::uint32_t(normal.winId());

    // Apply: the arrangement waits for the widgets to be placed, and the
    // placement publishes it in the order the widgets stand.
    desk.desktop.store().saveDraft(miraOn(loop.grid));
    const auto model = desk.start();
    model->apply();
    ASSERT_EQ(model->state().page, AppPage::Place);
    model->placementDone();
    ASSERT_TRUE(test::runUntil([&] { return !model->state().busy; }, 60s));
    const auto placed = std::chrono::steady_clock::now();
    const ModelState& s = model->state();
    ASSERT_EQ(s.failure, std::nullopt) << failureText(s.failure) << "\n" << desk.desktop.hostLogs();
    ASSERT_TRUE(s.located);
    EXPECT_EQ(s.page, AppPage::Desktop);
    EXPECT_EQ(s.notice, "已应用到桌面");
    ASSERT_TRUE(s.publication);
    EXPECT_EQ(s.publication->effectiveOrder(),
        std::vector<std::int64_t>(loop.slotsInPlaces.begin(), loop.slotsInPlaces.end()));
    EXPECT_TRUE(model->desktop().isPlaying());

    // The stage lies exactly over the widgets, above them and below the
    // normal window.
    QWindow* overlay = overlayWindow();
    ASSERT_NE(overlay, nullptr);
    const auto overlayID = std::uint32_t(overlay->winId());
    const auto stackedRight = [&] {
        const auto windows = windowSystem->windows();
        std::ptrdiff_t stage = -1, frontHost = -1, other = -1;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i].windowID == overlayID)
                stage = std::ptrdiff_t(i);
            else if (windows[i].windowID == normalID)
                other = std::ptrdiff_t(i);
            else if (windows[i].windowClass == widgetHostWindowClass && frontHost < 0)
                frontHost = std::ptrdiff_t(i);
        }
        return other >= 0 && stage > other && frontHost > stage;
    };
    EXPECT_TRUE(test::runUntil([&] { return boundsOf(overlayID) && within(*boundsOf(overlayID), widgetUnion, 1); }))
        << "the stage lies at " << describe(boundsOf(overlayID)) << ", the widgets at " << describe(widgetUnion);
    EXPECT_TRUE(test::runUntil(stackedRight)) << "the stage is not between the widgets and the normal window";

    // The performer plays: what the screen shows over the grid changes.
    const QRect area(int(widgetUnion.x()), int(widgetUnion.y()), int(widgetUnion.width()), int(widgetUnion.height()));
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    const QImage before = grab();
    EXPECT_TRUE(test::runUntil([&] { return grab() != before; })) << "the stage stood still";
    saveScreenshot(QStringLiteral("loop-") + QString::fromLatin1(loop.name));

    // A click on the stage reaches the widget below it, which opens its link.
    const Rect first = widgets.front().bounds();
    QProcess click;
    click.start("xdotool", {"mousemove", QString::number(int(first.x() + 20)), QString::number(int(first.y() + 20)),
                               "click", "1"});
    ASSERT_TRUE(click.waitForFinished(10000));
    EXPECT_TRUE(test::runUntil([&] { return readFileIfExists(opened).has_value(); }))
        << "the click did not pass through the stage";
    EXPECT_TRUE(test::runUntil(stackedRight)) << "the click left the stage below a widget";

    // The host moves every widget, well after the placement: the follow
    // timer's next tick sees it, and the stage follows once they stand still
    // (how fast is measured by bench/loop-bench).
    runUntilTime(placed + loop.moveAfter);
    const Point shift {48, 32};
    auto moved = widgets;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        moved[i].at = Point {moved[i].at.x + shift.x, moved[i].at.y + shift.y};
        runHostCommand({"move", QString::number(i + 1), "--at",
            QString::number(int(moved[i].at.x)) + "," + QString::number(int(moved[i].at.y))});
    }
    const Rect movedUnion = unionOf(moved);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, moved, false), "") << desk.desktop.hostLogs();
    EXPECT_TRUE(test::runUntil([&] { return s.moving; }, 7s)) << "the move was not seen";
    ASSERT_TRUE(test::runUntil([&] {
        return s.located && !s.busy && boundsOf(overlayID) && within(*boundsOf(overlayID), movedUnion, 1);
    })) << "the stage lies at " << describe(boundsOf(overlayID)) << ", the widgets at " << describe(movedUnion);
    EXPECT_EQ(s.failure, std::nullopt) << failureText(s.failure);
    EXPECT_TRUE(model->desktop().isPlaying());

    // A window over a widget pauses the stage; taken away, the stage plays on.
    runUntilTime(placed + loop.moveAfter + 10s);
    const Rect cover = moved.back().bounds();
    normal.setGeometry(int(cover.x()) + 10, int(cover.y()) + 10, 120, 100);
    ASSERT_TRUE(test::runUntil([&] {
        const auto bounds = boundsOf(normalID);
        return bounds && bounds->intersects(cover);
    }));
    EXPECT_TRUE(test::runUntil([&] { return s.occluded; }, 7s)) << "the cover was not seen";
    EXPECT_FALSE(model->desktop().isPlaying());
    EXPECT_TRUE(test::runUntil([&] { return !boundsOf(overlayID); })) << "the stage still shows over a covered widget";
    normal.setGeometry(1500, 800, 200, 120);
    ASSERT_TRUE(test::runUntil([&] {
        const auto bounds = boundsOf(normalID);
        return bounds && !bounds->intersects(cover);
    }));
    EXPECT_TRUE(test::runUntil([&] { return !s.occluded; }, 3s)) << "the uncovering was not seen";
    EXPECT_TRUE(model->desktop().isPlaying());
    EXPECT_TRUE(test::runUntil([&] { return boundsOf(overlayID) && within(*boundsOf(overlayID), movedUnion, 1); }))
        << "the stage did not come back over the widgets";

    // A display change reaches the model through the desktop's own source and
    // lays the stage again, still over the widgets.
    int changes = 0;
    SystemEventHandlers handlers;
    handlers.screensChanged = [&] {
        ++changes;
        model->refitOverlay();
    };
    const auto events = listenToSystemEvents(std::move(handlers));
    // A display added beside the widgets' one (Xvfb cannot resize its
    // screen, but RandR lets a session split it into monitors).
    const auto xrandr = [](const QStringList& arguments) {
        QProcess process;
        process.start("xrandr", arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    const auto playsOnAfter = [&](const char* change) {
        EXPECT_TRUE(test::runUntil([&] { return changes > 0; }, 10s)) << "no display change was heard: " << change;
        changes = 0;
        EXPECT_TRUE(s.located) << change << ": " << failureText(s.failure);
        EXPECT_TRUE(test::runUntil([&] { return boundsOf(overlayID) && within(*boundsOf(overlayID), movedUnion, 1); }))
            << "the stage lies at " << describe(boundsOf(overlayID)) << " after " << change;
        EXPECT_TRUE(model->desktop().isPlaying()) << change;
    };
    ASSERT_TRUE(xrandr({"--setmonitor", "right", "960/254x1080/286+960+0", "none"}));
    playsOnAfter("a display added");
    // The screen split in two: the widgets' display has a new identity.
    ASSERT_TRUE(xrandr({"--setmonitor", "left", "960/254x1080/286+0+0", "screen"}));
    playsOnAfter("a split");
    // And joined again, which some desktops do when a monitor is rearranged.
    EXPECT_TRUE(xrandr({"--delmonitor", "left"}));
    EXPECT_TRUE(xrandr({"--delmonitor", "right"}));
    playsOnAfter("the join");
    // Another ten seconds of following on the joined display.
    test::runUntil([] { return false; }, 10s);
    EXPECT_TRUE(s.located) << failureText(s.failure);
    EXPECT_TRUE(model->desktop().isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Grids, ModelLoopDisplay,
    ::testing::Values(LoopCase {"2x2", {2, 2}, test::largeWidgetSide, {2, 0, 3, 1}, 0s},
        LoopCase {"3x3", {3, 3}, test::smallWidgetSide, {4, 7, 0, 2, 8, 5, 1, 6, 3}, 20s}),
    [](const auto& info) { return std::string(info.param.name); });

// A widget the person drags by hand after the gallery added the widgets:
// widget `number` (1-based) to beside `neighbour`, `across` and `down` places
// from it, dropped a little off that place.
struct HandDrag {
    int number;
    int neighbour;
    int across;
    int down;
};

struct GalleryLoopCase {
    const char* name;
    GridSize grid;
    std::vector<HandDrag> drags;
    std::vector<std::int64_t> order; // the slots as they stand at the end, row by row
};

void PrintTo(const GalleryLoopCase& loop, std::ostream* out)
{
    *out << loop.name;
}

class GalleryLoopDisplay : public ::testing::TestWithParam<GalleryLoopCase> {};

// From the placement page to located widgets without a terminal: the host's
// gallery adds the numbered widgets one after another in rows of three, and
// the widgets the person drags roughly into place snap to the grid the
// arrangement asks for.
TEST_P(GalleryLoopDisplay, widgetsAddedFromTheGalleryAndDraggedAreLocated)
{
    const GalleryLoopCase& loop = GetParam();
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display) << "no DISPLAY: run under the test X session";
    ASSERT_FALSE(test::demoContent("version").empty()) << "PELLOWMAR_DEMO_CONTENT names no demo content";
    ASSERT_TRUE(test::waitForWindowManager(display));
    LoopDesk desk;
    desk.desktop.startHost(display, {});
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", desk.desktop.runtimeFolder(0).string());

    desk.desktop.store().saveDraft(miraOn(loop.grid));
    const auto model = desk.start();
    model->apply();
    ASSERT_EQ(model->state().page, AppPage::Place);
    ASSERT_EQ(desk.desktop.addWidgetsFromTheGallery(0, display, int(loop.grid.cellCount())), "")
        << desk.desktop.hostLogs();

    for (const HandDrag& drag : loop.drags) {
        const auto widgets = desk.desktop.listedPlacements(0, display);
        ASSERT_LE(std::size_t(std::max(drag.number, drag.neighbour)), widgets.size());
        const test::WidgetPlacement& dragged = widgets[std::size_t(drag.number - 1)];
        const Point neighbour = widgets[std::size_t(drag.neighbour - 1)].at;
        const double step = dragged.side + 16;
        const Point place {neighbour.x + drag.across * step, neighbour.y + drag.down * step};
        // Held at its middle and let go about 20 points off the place.
        const Point grip {dragged.at.x + dragged.side / 2.0, dragged.at.y + dragged.side / 2.0};
        const Point drop {place.x + dragged.side / 2.0 + 17, place.y + dragged.side / 2.0 - 12};
        ASSERT_TRUE(test::dragWithTheMouse(display, grip, drop));
        EXPECT_TRUE(test::runUntil([&] {
            const auto now = desk.desktop.listedPlacements(0, display);
            return now[std::size_t(drag.number - 1)].at == place;
        })) << "widget " << drag.number << " did not snap to " << place.x << "," << place.y << "\n"
            << desk.desktop.hostLogs();
    }
    if (const char* shots = std::getenv("PELLOWMAR_SCREENSHOTS"))
        test::runToEnd({"import", "-window", "root", std::string(shots) + "/gallery-loop-" + loop.name + ".png"});

    model->placementDone();
    ASSERT_TRUE(test::runUntil([&] { return !model->state().busy; }, 60s));
    const ModelState& s = model->state();
    ASSERT_EQ(s.failure, std::nullopt) << failureText(s.failure) << "\n" << desk.desktop.hostLogs();
    EXPECT_TRUE(s.located);
    ASSERT_TRUE(s.publication);
    EXPECT_EQ(s.publication->composition.grid, loop.grid);
    EXPECT_EQ(s.publication->effectiveOrder(), loop.order);
    EXPECT_TRUE(model->desktop().isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Grids, GalleryLoopDisplay,
    // Added in order, row by row: the slots stand in their own cells.
    ::testing::Values(GalleryLoopCase {"3x3", {3, 3}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // 01 02 03 / 04 as added; 03 dragged to the right of 04.
        GalleryLoopCase {"2x2", {2, 2}, {{3, 4, 1, 0}}, {0, 1, 3, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The widget hosts running with this runtime folder: the one the app starts
// again when none answers there is detached from it, so it is found by the
// folder it was given.
std::vector<pid_t> hostsRunningIn(const std::filesystem::path& runtime)
{
    std::vector<pid_t> found;
    const std::string wanted = "XDG_RUNTIME_DIR=" + runtime.string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto program = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (error || program.filename() != "pellowmar-widget-host")
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environ, variable, '\0');)
            if (variable == wanted)
                found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// Ends the hosts started in the runtime folder when the test ends, however it
// ends: a host left running would hold the test's output open.
class HostsEndedWith {
public:
    explicit HostsEndedWith(std::filesystem::path runtime)
        : runtime_(std::move(runtime))
    {
    }
    ~HostsEndedWith()
    {
        const auto hosts = hostsRunningIn(runtime_);
        for (pid_t host : hosts)
            ::kill(host, SIGTERM);
        test::eventually([&] {
            return std::none_of(hosts.begin(), hosts.end(),
                [](pid_t host) { return std::filesystem::exists("/proc/" + std::to_string(host)); });
        }, 10s);
    }

private:
    std::filesystem::path runtime_;
};

// The model placed on a 2 x 2 of widgets of a host of its own, playing, with
// the app's environment handed down to a host the app starts again: the
// host's runtime and configuration folders and the group container.
class PlacedOnDesktop : public LoopDisplay {
protected:
    void SetUp() override
    {
        LoopDisplay::SetUp();
        if (HasFatalFailure())
            return;
        desk.desktop.startHost(display, widgets);
        ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desk.desktop.hostLogs();
        const auto runtime = desk.desktop.runtimeFolder(0);
        environment.emplace_back("XDG_RUNTIME_DIR", runtime.string());
        environment.emplace_back("XDG_CONFIG_HOME", (runtime.parent_path() / "config").string());
        environment.emplace_back("XDG_DATA_HOME", desk.desktop.store().root().parent_path().string());
        restartedHosts = std::make_unique<HostsEndedWith>(runtime);

        desk.desktop.store().saveDraft(miraOn({2, 2}));
        model = desk.start();
        model->apply();
        model->placementDone();
        ASSERT_TRUE(test::runUntil([&] { return !model->state().busy; }, 60s));
        ASSERT_TRUE(model->state().located) << failureText(model->state().failure) << desk.desktop.hostLogs();
        QWindow* overlay = overlayWindow();
        ASSERT_NE(overlay, nullptr);
        overlayID = std::uint32_t(overlay->winId());
    }

    // Whether the model plays with the stage over `area` (the window
    // server's pixels).
    bool playingOver(const Rect& area) const
    {
        const ModelState& s = model->state();
        const auto stage = boundsOf(overlayID);
        return s.located && !s.busy && model->desktop().isPlaying() && stage && within(*stage, area, 1);
    }

    void killHost() { desk.desktop.killHost(0); }

    LoopDesk desk;
    const std::vector<test::WidgetPlacement> widgets
        = test::gridPlacements({2, 0, 3, 1}, 2, test::smallWidgetSide, Point {200, 90});
    std::list<test::ScopedEnv> environment;
    std::unique_ptr<HostsEndedWith> restartedHosts;
    std::unique_ptr<PellowmarModel> model;
    std::uint32_t overlayID = 0;
};

TEST_F(PlacedOnDesktop, aWidgetHostThatEndsIsStartedAgainAndTheStagePlaysOnOverItsWidgets)
{
    const ModelState& s = model->state();
    killHost();
    EXPECT_TRUE(test::runUntil([&] { return !s.located && !model->desktop().isPlaying(); }, 10s))
        << "the stage played on over an empty desktop";
    EXPECT_TRUE(test::runUntil([&] { return playingOver(unionOf(widgets)); }, 40s))
        << "the stage lies at " << describe(boundsOf(overlayID)) << "; " << failureText(s.failure);
    EXPECT_EQ(s.lastKind, LocateKind::of(LocateReason::Monitor));
    EXPECT_EQ(s.failure, std::nullopt) << failureText(s.failure);
    saveScreenshot(QStringLiteral("loop-restarted-host"));
}

// The desktop's scale setting (Xft.dpi) as it was, put back however the test
// ends: later tests start programs that read it.
class ScaleSettingRestored {
public:
    ScaleSettingRestored()
    {
        QProcess query;
        query.start("xrdb", {"-query"});
        query.waitForFinished(10000);
        saved_ = query.readAllStandardOutput();
    }
    ~ScaleSettingRestored()
    {
        QProcess restore;
        restore.start("xrdb", {"-load"});
        restore.write(saved_);
        restore.closeWriteChannel();
        restore.waitForFinished(10000);
    }
    static bool set(int dpi)
    {
        QProcess merge;
        merge.start("xrdb", {"-merge"});
        merge.write("Xft.dpi: " + QByteArray::number(dpi) + "\n");
        merge.closeWriteChannel();
        return merge.waitForFinished(10000) && merge.exitCode() == 0;
    }

private:
    QByteArray saved_;
};

TEST_F(PlacedOnDesktop, aScaleSettingChangedWhileBothRunKeepsTheWidgetsFound)
{
    const ModelState& s = model->state();
    const ScaleSettingRestored restored;
    ASSERT_TRUE(ScaleSettingRestored::set(192));

    // Neither program lays its windows out anew: the next check still finds
    // every widget where it is, and the following after it.
    model->relocate();
    ASSERT_TRUE(test::runUntil([&] { return !s.busy; }, 60s));
    EXPECT_EQ(s.failure, std::nullopt) << failureText(s.failure);
    EXPECT_TRUE(test::runUntil([&] { return playingOver(unionOf(widgets)); }, 10s))
        << "the stage lies at " << describe(boundsOf(overlayID));
    test::runUntil([] { return false; }, 6s);
    EXPECT_TRUE(playingOver(unionOf(widgets))) << failureText(s.failure);

    // A host started again under the new setting counts twice the pixels per
    // point; the app counts the host's points for its windows and lays the
    // stage over them in its own.
    killHost();
    Rect doubled = unionOf(widgets);
    doubled = Rect(doubled.x() * 2, doubled.y() * 2, doubled.width() * 2, doubled.height() * 2);
    EXPECT_TRUE(test::runUntil([&] { return playingOver(doubled); }, 40s))
        << "the stage lies at " << describe(boundsOf(overlayID)) << ", the widgets at " << describe(doubled) << "; "
        << failureText(s.failure);
    saveScreenshot(QStringLiteral("loop-host-at-scale-2"));
}

// A widget host that cannot be asked for its widgets, or is gone.
struct BrokenHostCase {
    const char* name;
    // Whether something listens on the host's socket, and what it answers
    // (empty: nothing, ever).
    bool listening;
    QByteArray answer;
    // What the run records, in the interface language of the moment.
    std::function<FlowFailure()> failure;
    // Whether the app starts a host of its own again.
    bool restarted;
};

std::function<FlowFailure()> failureOf(WidgetCenterError::Kind kind)
{
    return [kind] { return FlowFailure {FlowFailure::Other {WidgetCenterError(kind).description()}}; };
}

class BrokenWidgetHost : public ::testing::TestWithParam<BrokenHostCase> {
protected:
    void SetUp() override { ASSERT_FALSE(test::demoContent("version").empty()) << "PELLOWMAR_DEMO_CONTENT names no demo content"; }
};

TEST_P(BrokenWidgetHost, endsTheRunWithItsErrorOnTheLocatePage)
{
    const BrokenHostCase& broken = GetParam();
    LoopDesk desk;
    test::TempDir runtimeFolder;
    ::chmod(runtimeFolder.path().c_str(), 0700);
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", runtimeFolder.path().string());
    // A host the app starts shows no widgets.
    test::TempDir configFolder;
    test::ScopedEnv config("XDG_CONFIG_HOME", configFolder.path().string());
    const HostsEndedWith restartedHosts(runtimeFolder.path());
    std::optional<test::FakeWidgetHost> host;
    if (broken.listening)
        host.emplace(widgetHostSocketPath(), broken.answer);

    desk.desktop.store().publish(PublishedDesktop {Uuid::random(),
        DesktopComposition {"mira", {2, 2}, {201, 202, 203, 204}}, Date::now(), PublishedDesktop::currentSchema,
        std::nullopt});
    const auto model = desk.start();
    model->relocate();
    // The host's answer is awaited for five seconds at most; a host started
    // again for thirty at most.
    ASSERT_TRUE(test::runUntil([&] { return !model->state().busy; }, 45s)) << "the run never ended";
    const ModelState& s = model->state();
    EXPECT_EQ(s.page, AppPage::LocateError);
    EXPECT_FALSE(s.located);
    EXPECT_TRUE(s.needsRelocation);
    EXPECT_EQ(s.failure, broken.failure()) << failureText(s.failure);
    // A host that is gone is started again and asked; one that is there but
    // broken is left alone.
    if (broken.restarted)
        EXPECT_TRUE(test::runUntil([&] { return !hostsRunningIn(runtimeFolder.path()).empty(); }, 30s));
    else
        EXPECT_TRUE(hostsRunningIn(runtimeFolder.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, BrokenWidgetHost,
    ::testing::Values(
        BrokenHostCase {"gone", false, {},
            [] { return FlowFailure {GalleryAlignmentError(GalleryAlignmentError::Fewer {4, 0})}; }, true},
        BrokenHostCase {"hanging", true, {}, failureOf(WidgetCenterError::Kind::noAnswer), false},
        BrokenHostCase {"talkingNonsense", true, "widgets, 3 of them\n",
            failureOf(WidgetCenterError::Kind::unreadableAnswer), false},
        BrokenHostCase {"refusing", true, R"({"ok":false,"error":"no"})" "\n",
            failureOf(WidgetCenterError::Kind::refused), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
