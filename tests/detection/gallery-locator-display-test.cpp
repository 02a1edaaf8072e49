// The locator on a real X11 desktop with our widget host showing real tiles:
// arrangements located with their order and frames, at one, one and a half and
// two pixels a point, and at a scale only the host knows; other programs'
// windows, or only their title bars, covering tiles or not; widgets spread
// over two displays; and a cover taken down just before the capture, with and
// without a compositor.
#include "base/async-cancellation.h"
#include "detection/gallery-alignment-error.h"
#include "detection/gallery-locator.h"
#include "detection/publication-lookups.h"
#include "detection-test-support.h"
#include "platform/widget-center-error.h"
#include "platform/widget-center.h"
#include "platform/widget-host-socket.h"
#include "platform/x11-window-system.h"
#include "store/widget-receipt.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/scoped-env.h"
#include "private-x-server.h"
#include "tests/store/store-fixture.h"
#include "widget-host-desktop.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <ostream>
#include <csignal>
#include <thread>
#include <sys/uio.h>

namespace pellowmar {
namespace {

using test::WidgetPlacement;

GalleryAlignmentError::Case locateFailure(const GalleryLocator& locator, GridSize grid,
    const std::vector<std::int64_t>& order, const std::optional<ReferenceTiles>& references = std::nullopt)
{
    try {
        locator.locate(grid, order, references);
    } catch (const GalleryAlignmentError& error) {
        return error.reason();
    }
    ADD_FAILURE() << "locate succeeded";
    return GalleryAlignmentError::Changed {};
}

std::vector<std::int64_t> slotsUpTo(std::int64_t count)
{
    std::vector<std::int64_t> sequence(static_cast<std::size_t>(count));
    std::iota(sequence.begin(), sequence.end(), 0);
    return sequence;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A plain window of another program (this test process), moved about over the
// widgets with a chosen opacity. A managed one is what a person drags; an
// unmanaged one is what menus and our own stage overlay are, and may declare
// that it lives below normal windows.
class ForeignWindow {
public:
    enum Kind { managed, unmanaged, unmanagedBelow };

    explicit ForeignWindow(Kind kind = managed)
        : connection_(xcb_connect(nullptr, nullptr))
        , kind_(kind)
    {
    }
    ~ForeignWindow() { xcb_disconnect(connection_); }
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    std::uint32_t id() const { return window_; }

    // Shows the window at `bounds` (created on first use) and waits until the
    // window server lists it there with that opacity.
    bool show(const WindowSystem& windowSystem, const Rect& bounds, std::optional<std::uint32_t> opacity)
    {
        if (!window_)
            create(bounds);
        const std::uint32_t geometry[] = {std::uint32_t(bounds.x()), std::uint32_t(bounds.y()),
            std::uint32_t(bounds.width()), std::uint32_t(bounds.height())};
        xcb_configure_window(connection_, window_,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, geometry);
        const xcb_atom_t property = internAtom(connection_, "_NET_WM_WINDOW_OPACITY");
        if (opacity)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, property, XCB_ATOM_CARDINAL, 32, 1, &*opacity);
        else
            xcb_delete_property(connection_, window_, property);
        xcb_flush(connection_);
        return test::eventually([&] {
            for (const WindowInfo& info : windowSystem.windows())
                if (info.windowID == window_)
                    return info.bounds == bounds && info.alpha.has_value() == opacity.has_value()
                        && (!opacity || std::abs(*info.alpha - *opacity / double(0xffffffffu)) < 1e-6);
            return false;
        });
    }

private:
    void create(const Rect& bounds)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t attributes[] = {0x3060a0, kind_ == managed ? 0u : 1u};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(bounds.x()),
            std::int16_t(bounds.y()), std::uint16_t(bounds.width()), std::uint16_t(bounds.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
            attributes);
        if (kind_ == unmanagedBelow) {
            const xcb_atom_t below = internAtom(connection_, "_NET_WM_STATE_BELOW");
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, internAtom(connection_, "_NET_WM_STATE"),
                XCB_ATOM_ATOM, 32, 1, &below);
        }
        static constexpr char wmClass[] = "editor\0Editor";
        xcb_change_property(
            connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
        const auto pid = std::uint32_t(::getpid());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, internAtom(connection_, "_NET_WM_PID"),
            XCB_ATOM_CARDINAL, 32, 1, &pid);
        // No decorations, so that the window stands exactly where it is put.
        const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
        const xcb_atom_t motifHints = internAtom(connection_, "_MOTIF_WM_HINTS");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, motifHints, motifHints, 32, 5, motif);
        // Program-specified position and size, which the window manager keeps.
        std::uint32_t hints[18] = {1 | 2 | 4 | 8};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(connection_, window_);
    }

    xcb_connection_t* connection_;
    Kind kind_;
    xcb_window_t window_ = 0;
};

class GalleryLocatorDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(display) << "no DISPLAY: run under the test X session";
        ASSERT_TRUE(test::waitForWindowManager(display)) << "no window manager runs on " << display;
        windowSystem = openX11WindowSystem();
    }

    const char* display = std::getenv("DISPLAY");
    std::unique_ptr<WindowSystem> windowSystem;
};

struct Arrangement {
    const char* name;
    GridSize grid;
    int side;
    std::vector<int> slotsInPlaces; // row-major places on screen
};

TEST_F(GalleryLocatorDisplay, LocatesArrangementsInOrderWithTheirFramesAndConfirmsTheirScenes)
{
    const Arrangement arrangements[] = {
        {"2x2 large", {2, 2}, test::largeWidgetSide, {2, 0, 3, 1}},
        {"3x3 small", {3, 3}, test::smallWidgetSide, {4, 7, 0, 2, 8, 5, 1, 6, 3}},
    };
    for (const Arrangement& arrangement : arrangements) {
        SCOPED_TRACE(arrangement.name);
        test::WidgetHostDesktop desktop(test::publicationOn(arrangement.grid));
        const auto widgets = test::gridPlacements(
            arrangement.slotsInPlaces, int(arrangement.grid.columns), arrangement.side, Point {260, 70});
        desktop.startHost(display, widgets);
        const std::string seen = test::waitForWidgets(*windowSystem, widgets);
        ASSERT_EQ(seen, "") << desktop.hostLogs();

        const GalleryLocator locator(*windowSystem);
        const auto order = slotsUpTo(arrangement.grid.cellCount());
        std::vector<GalleryScanProgress> reports;
        const auto found = locator.locate(
            arrangement.grid, order, std::nullopt, [&](const GalleryScanProgress& p) { reports.push_back(p); });
        EXPECT_EQ(found.displayID, windowSystem->displays().front().displayID);
        EXPECT_EQ(found.grid.identityOrder,
            std::vector<std::int64_t>(arrangement.slotsInPlaces.begin(), arrangement.slotsInPlaces.end()));
        ASSERT_EQ(found.grid.tiles.size(), widgets.size());
        for (const WidgetPlacement& widget : widgets) {
            const TileMatch& tile = found.grid.tiles[std::size_t(widget.slot)];
            EXPECT_EQ(tile.style, widget.slot);
            EXPECT_EQ(tile.frame, widget.bounds()) << "slot " << widget.slot;
            EXPECT_EQ(tile.score, 1);
            EXPECT_EQ(tile.ownerPID, desktop.hostProcesses().front());
        }
        ASSERT_EQ(reports.size(), widgets.size());
        EXPECT_EQ(reports.back().identified.size(), widgets.size());
        EXPECT_TRUE(reports.back().scenes.empty());

        // The app's own drawings of the published scenes confirm every tile.
        ReferenceTiles references = desktop.references();
        GalleryScanProgress last;
        const auto confirmed = locator.locate(
            arrangement.grid, order, references, [&](const GalleryScanProgress& p) { last = p; });
        EXPECT_EQ(last.scenes.size(), widgets.size());
        EXPECT_EQ(confirmed.grid.identityOrder, found.grid.identityOrder);
        for (const TileMatch& tile : confirmed.grid.tiles)
            EXPECT_GE(tile.score, signatureThreshold) << "slot " << tile.style;

        // A reference of another scene on one slot is refused by name.
        const auto& scenes = desktop.publication().composition.scenes;
        const std::int64_t shown = *desktop.publication().scene(1);
        const auto other = std::find_if(scenes.begin(), scenes.end(), [&](std::int64_t s) { return s != shown; });
        ASSERT_NE(other, scenes.end());
        references[1] = desktop.sceneTile(*other, 1);
        EXPECT_EQ(locateFailure(locator, arrangement.grid, order, references),
            GalleryAlignmentError::Case(GalleryAlignmentError::Content {{1}}));
    }
}

struct CoverCase {
    const char* name;
    Rect bounds; // relative to the watched tile's top-left corner
    std::optional<std::uint32_t> opacity; // _NET_WM_WINDOW_OPACITY, 0xffffffff opaque
    bool covered;
    ForeignWindow::Kind kind = ForeignWindow::managed;
};

TEST_F(GalleryLocatorDisplay, OtherWindowsCoverTilesOnlyWhenOpaqueEnoughAndReallyOverThem)
{
    test::WidgetHostDesktop desktop(test::publicationOn({2, 2}));
    const auto widgets = test::gridPlacements({0, 1, 2, 3}, 2, test::smallWidgetSide, Point {400, 300});
    desktop.startHost(display, widgets);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop.hostLogs();
    const GalleryLocator locator(*windowSystem);
    const auto tiles = locator.locate({2, 2}, slotsUpTo(4), std::nullopt).grid.tiles;
    std::set<std::uint32_t> hostWindows;
    for (const TileMatch& tile : tiles)
        hostWindows.insert(tile.windowID);

    // Slot 0's tile is the top-left one; nothing of ours lies left of or above it.
    const double side = test::smallWidgetSide;
    const CoverCase cases[] = {
        {"far from every tile", Rect(900, 500, 200, 200), std::nullopt, false},
        {"dragged over the tile", Rect(40, 40, 200, 200), std::nullopt, true},
        {"dragged away again", Rect(900, 500, 200, 200), std::nullopt, false},
        // Tools write a chosen opacity truncated or rounded; 5 % is 5 % either way.
        {"over the tile at opacity 0.05, truncated", Rect(40, 40, 200, 200), 214748364u, false},
        {"over the tile at opacity 0.05, rounded", Rect(40, 40, 200, 200), 214748365u, false},
        {"over the tile at opacity 0.06", Rect(40, 40, 200, 200), 257698037u, true},
        {"1 point into the left edge", Rect(-100 + 1, 0, 100, side), std::nullopt, false},
        {"1 point into the top edge", Rect(0, -100 + 1, side, 100), 0xffffffffu, false},
        {"2 points into the left edge", Rect(-100 + 2, 0, 100, side), std::nullopt, true},
        {"an unmanaged window over the tile", Rect(40, 40, 200, 200), std::nullopt, true, ForeignWindow::unmanaged},
        {"an unmanaged window declared below normal windows", Rect(40, 40, 200, 200), std::nullopt, false,
            ForeignWindow::unmanagedBelow},
    };
    // One window of each kind; those a case does not use wait far from the tiles.
    const Rect aside(1100, 600, 100, 100);
    std::map<ForeignWindow::Kind, std::unique_ptr<ForeignWindow>> foreign;
    const Point corner = widgets.front().at;
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto& window = foreign[c.kind];
        if (!window)
            window = std::make_unique<ForeignWindow>(c.kind);
        for (auto& [kind, other] : foreign) {
            if (kind != c.kind) {
                ASSERT_TRUE(other->show(*windowSystem, aside.offsetBy(corner.x, corner.y), std::nullopt));
            }
        }
        const Rect bounds(corner.x + c.bounds.x(), corner.y + c.bounds.y(), c.bounds.width(), c.bounds.height());
        ASSERT_TRUE(window->show(*windowSystem, bounds, c.opacity));
        const auto state = locator.windowState(tiles);
        ASSERT_TRUE(state.matches);
        EXPECT_EQ(*state.matches, tiles);
        EXPECT_EQ(state.hostWindows, hostWindows);
        EXPECT_EQ(state.covered, c.covered);
    }
}

// A window of another program that the window manager frames with a title bar
// and borders, as most windows a person has open.
class FramedWindow {
public:
    explicit FramedWindow(const Rect& client)
        : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t background = 0x60a030;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, std::int16_t(client.x()),
            std::int16_t(client.y()), std::uint16_t(client.width()), std::uint16_t(client.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        static constexpr char wmClass[] = "editor\0Editor";
        xcb_change_property(
            connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
        std::uint32_t hints[18] = {1 | 2 | 4 | 8};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        requested_ = client.origin;
    }
    ~FramedWindow() { xcb_disconnect(connection_); }
    FramedWindow(const FramedWindow&) = delete;
    FramedWindow& operator=(const FramedWindow&) = delete;

    // The client area alone, as the window server has it.
    Rect client() const
    {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window_, root_, 0, 0), nullptr);
        const Rect area = geometry && origin ? Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height) : Rect();
        std::free(geometry);
        std::free(origin);
        return area;
    }
    // Where the window list has the window, once it is listed.
    std::optional<Rect> listed(const WindowSystem& windowSystem) const
    {
        for (const WindowInfo& info : windowSystem.windows())
            if (info.windowID == window_)
                return info.bounds;
        return std::nullopt;
    }
    // Moves the frame's top-left corner to `corner`. Window managers read a
    // requested place as the client's or the frame's, so the request is
    // corrected by what it did until the frame stands there.
    bool moveFrameTo(const WindowSystem& windowSystem, Point corner)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto frame = listed(windowSystem);
            if (!frame)
                return false;
            if (frame->origin == corner)
                return true;
            requested_ = requested_ + (corner - frame->origin);
            const std::uint32_t place[] = {std::uint32_t(std::int32_t(requested_.x)), std::uint32_t(std::int32_t(requested_.y))};
            xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
            xcb_flush(connection_);
            test::eventually([&] { return listed(windowSystem) != frame; }, std::chrono::seconds(5));
        }
        return listed(windowSystem) && listed(windowSystem)->origin == corner;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    Point requested_;
};

TEST_F(GalleryLocatorDisplay, ATitleBarAloneCoversATile)
{
    test::WidgetHostDesktop desktop(test::publicationOn({2, 2}));
    const auto widgets = test::gridPlacements({0, 1, 2, 3}, 2, test::smallWidgetSide, Point {400, 300});
    desktop.startHost(display, widgets);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop.hostLogs();
    const GalleryLocator locator(*windowSystem);
    const auto tiles = locator.locate({2, 2}, slotsUpTo(4), std::nullopt).grid.tiles;

    // Away from the tiles: the window list has the frame, title bar included.
    FramedWindow window(Rect(1200, 700, 200, 120));
    std::optional<Rect> frame;
    ASSERT_TRUE(test::eventually([&] { return (frame = window.listed(*windowSystem)) && frame->height() > 120; }))
        << "the window manager framed no title bar";
    const Rect client = window.client();
    EXPECT_TRUE(frame->contains(client));
    const double titleBar = client.y() - frame->y();
    ASSERT_GT(titleBar, 4);
    EXPECT_FALSE(locator.windowState(tiles).covered);

    // Below the bottom-left tile, so that only its title bar reaches over it.
    const Rect& tile = widgets[2].bounds();
    const double overlap = std::floor(titleBar / 2);
    ASSERT_TRUE(window.moveFrameTo(*windowSystem, Point {tile.x(), tile.maxY() - overlap}));
    EXPECT_GE(window.client().y(), tile.maxY());
    EXPECT_TRUE(locator.windowState(tiles).covered);
}

// Splits the screen of `display` into a left and a right monitor of `width`
// each: the left one keeps the server's output, the right one is an area of
// its own.
void splitIntoTwoMonitors(const std::string& display, int width, int height)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    free(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr);
    ASSERT_TRUE(resources);
    ASSERT_GT(xcb_randr_get_screen_resources_current_outputs_length(resources), 0);
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
    std::free(resources);

    // Sent by hand: xcb_randr_set_monitor of libxcb-randr 1.15 hands xcb a
    // padding part of unset length, which trips an assertion in xcb_send_request.
    const auto setMonitor = [&](xcb_atom_t name, bool primary, int x, std::optional<xcb_randr_output_t> onOutput) {
        struct {
            std::uint8_t majorOpcode = 0;
            std::uint8_t minorOpcode = XCB_RANDR_SET_MONITOR;
            std::uint16_t length = 0;
            xcb_window_t window;
        } header {};
        header.window = root;
        struct {
            xcb_randr_monitor_info_t info;
            xcb_randr_output_t outputs[1];
        } monitor {};
        monitor.info = {name, std::uint8_t(primary), 0, std::uint16_t(onOutput ? 1 : 0), std::int16_t(x), 0,
            std::uint16_t(width), std::uint16_t(height), 500, 280};
        monitor.outputs[0] = onOutput.value_or(0);
        iovec parts[4] {};
        parts[2] = {&header, sizeof header};
        parts[3] = {&monitor, sizeof monitor.info + (onOutput ? sizeof(xcb_randr_output_t) : 0)};
        xcb_protocol_request_t request {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        const xcb_void_cookie_t cookie {xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &request)};
        xcb_generic_error_t* error = xcb_request_check(connection, cookie);
        EXPECT_EQ(error, nullptr) << "RandR SetMonitor failed with X error " << (error ? int(error->error_code) : 0);
        std::free(error);
    };
    setMonitor(internAtom(connection, "LEFT"), true, 0, output);
    setMonitor(internAtom(connection, "RIGHT"), false, width, std::nullopt);
    xcb_disconnect(connection);
}

// A desktop on an X server of the test's own, for what the shared session
// cannot show; each test starts the server its case needs.
class PrivateDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApplication(); }
    void TearDown() override
    {
        // Hosts first, then the server they draw on; also when the test failed.
        desktop.reset();
        windowSystem.reset();
        server.reset();
    }

    std::unique_ptr<test::PrivateXServer> server;
    std::unique_ptr<WindowSystem> windowSystem;
    std::unique_ptr<test::WidgetHostDesktop> desktop;
};

class GalleryLocatorTwoDisplays : public PrivateDesktop {
protected:
    void SetUp() override
    {
        server = test::PrivateXServer::start({"3840x1080x24", true});
        splitIntoTwoMonitors(server->display(), 1920, 1080);
        windowSystem = openX11WindowSystem(server->display());
    }
};

TEST_F(GalleryLocatorTwoDisplays, WidgetsOnBothDisplaysAreRefused)
{
    auto displays = windowSystem->displays();
    std::sort(displays.begin(), displays.end(),
        [](const DisplayInfo& a, const DisplayInfo& b) { return a.frame.x() < b.frame.x(); });
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(displays[1].frame, Rect(1920, 0, 1920, 1080));
    EXPECT_NE(displays[0].displayID, displays[1].displayID);

    // A regular 2 x 2 arrangement whose right column lies on the second display.
    desktop = std::make_unique<test::WidgetHostDesktop>(test::publicationOn({2, 2}));
    const double left = 1920 - 8 - test::smallWidgetSide;
    const auto widgets = test::gridPlacements({0, 1, 2, 3}, 2, test::smallWidgetSide, Point {left, 200});
    ASSERT_EQ(widgets[1].at.x, 1928);
    desktop->startHost(server->display(), widgets);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop->hostLogs();

    EXPECT_EQ(locateFailure(GalleryLocator(*windowSystem), {2, 2}, slotsUpTo(4)),
        GalleryAlignmentError::Case(GalleryAlignmentError::Displays {2}));
}

// The settings of a desktop drawn at a scale: the X resource every program of
// the session reads for it.
void setXftDpi(const std::string& display, int dpi)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t" + std::to_string(dpi) + "\n";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, internAtom(connection, "RESOURCE_MANAGER"),
        XCB_ATOM_STRING, 8, std::uint32_t(resources.size()), resources.data());
    xcb_flush(connection);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

// The widget host's windows as the window server has them, in its pixels.
std::vector<Rect> hostWindowPixels(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::vector<Rect> found;
    auto* list = xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, root, internAtom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    const auto* windows = list ? static_cast<const xcb_window_t*>(xcb_get_property_value(list)) : nullptr;
    for (int i = 0; list && i < xcb_get_property_value_length(list) / 4; ++i) {
        auto* wmClass = xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        const std::string classes = wmClass ? std::string(static_cast<const char*>(xcb_get_property_value(wmClass)),
                                                  std::size_t(xcb_get_property_value_length(wmClass)))
                                            : std::string();
        std::free(wmClass);
        if (classes.find(widgetHostWindowClass) == std::string::npos)
            continue;
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, windows[i]), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, windows[i], root, 0, 0), nullptr);
        if (geometry && origin)
            found.push_back(Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
        std::free(geometry);
        std::free(origin);
    }
    std::free(list);
    xcb_disconnect(connection);
    return found;
}

struct ScaleCase {
    const char* name;
    double scale; // device pixels per point
    int dpi; // the session's Xft.dpi
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

// A desktop of 1920 x 1080 points drawn at a scale: the widget host lays its
// windows out in points, the window server counts pixels.
class GalleryLocatorAtScale : public PrivateDesktop, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override
    {
        const double scale = GetParam().scale;
        server = test::PrivateXServer::start(
            {std::to_string(int(1920 * scale)) + "x" + std::to_string(int(1080 * scale)) + "x24", true});
        setXftDpi(server->display(), GetParam().dpi);
        windowSystem = openX11WindowSystem(server->display());
    }
};

TEST_P(GalleryLocatorAtScale, LocatesArrangementsInPointsAndAgreesWithTheReceipts)
{
    const double scale = GetParam().scale;
    const auto displays = windowSystem->displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays.front().frame, Rect(0, 0, 1920, 1080));
    EXPECT_EQ(displays.front().scale, scale);

    const Arrangement arrangements[] = {
        {"2x2 large", {2, 2}, test::largeWidgetSide, {2, 0, 3, 1}},
        {"3x3 small", {3, 3}, test::smallWidgetSide, {4, 7, 0, 2, 8, 5, 1, 6, 3}},
    };
    for (const Arrangement& arrangement : arrangements) {
        SCOPED_TRACE(arrangement.name);
        desktop.reset();
        desktop = std::make_unique<test::WidgetHostDesktop>(test::publicationOn(arrangement.grid));
        const auto widgets = test::gridPlacements(
            arrangement.slotsInPlaces, int(arrangement.grid.columns), arrangement.side, Point {260, 70});
        desktop->startHost(server->display(), widgets);
        ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop->hostLogs();

        const auto located = GalleryLocator(*windowSystem)
                                 .locate(arrangement.grid, slotsUpTo(arrangement.grid.cellCount()), desktop->references());
        EXPECT_EQ(located.grid.identityOrder,
            std::vector<std::int64_t>(arrangement.slotsInPlaces.begin(), arrangement.slotsInPlaces.end()));
        // Each tile's frame is its host window's place in pixels over the scale.
        std::vector<Rect> expected;
        for (const Rect& pixels : hostWindowPixels(server->display())) {
            EXPECT_EQ(pixels.width(), arrangement.side * scale);
            expected.push_back(pixels.scaledBy(1 / scale));
        }
        ASSERT_EQ(expected.size(), widgets.size());
        for (const WidgetPlacement& widget : widgets) {
            const TileMatch& tile = located.grid.tiles[std::size_t(widget.slot)];
            EXPECT_EQ(tile.frame, widget.bounds()) << "slot " << widget.slot;
            EXPECT_NE(std::find(expected.begin(), expected.end(), tile.frame), expected.end()) << "slot " << widget.slot;
        }
        // The widgets' receipts, written in points, agree with the tiles found.
        const auto receipts = readReceipts(desktop->store(), desktop->publication(), desktop->liveVersion());
        EXPECT_EQ(receipts.size(), widgets.size());
        EXPECT_TRUE(receiptsMatchTiles(receipts, located.grid.tiles));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, GalleryLocatorAtScale,
    ::testing::Values(ScaleCase {"one", 1, 96}, ScaleCase {"oneAndAHalf", 1.5, 144}, ScaleCase {"two", 2, 192}),
    test::NamedByContent());

// A host that lays its windows out at another scale than this process would:
// its own setting (QT_SCALE_FACTOR here), which the window list cannot know
// from the session. Once the host has said its scale, its windows are measured
// in its points and the stage laid over them in ours.
TEST_F(PrivateDesktop, AHostAtAScaleOfItsOwnIsMeasuredInItsPoints)
{
    server = test::PrivateXServer::start({"3840x2160x24", true});
    windowSystem = openX11WindowSystem(server->display());
    desktop = std::make_unique<test::WidgetHostDesktop>(test::publicationOn({2, 2}));
    const auto widgets = test::gridPlacements({2, 0, 3, 1}, 2, test::smallWidgetSide, Point {260, 70});
    desktop->startHost(server->display(), widgets, {{"QT_SCALE_FACTOR", "2"}});
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", desktop->runtimeFolder(0).string());

    // Measured by this process's own rule the widgets would be twice their
    // size in points; the host says how it counts.
    std::optional<WidgetConfigurations> answer;
    ASSERT_TRUE(test::eventually([&] {
        try {
            answer = test::runTask(currentWidgetConfigurations());
            return true;
        } catch (const WidgetCenterError&) {
            return false; // not listening yet
        }
    }));
    ASSERT_EQ(answer->scales.size(), 1u);
    EXPECT_EQ(answer->scales.begin()->second, 2);
    windowSystem->setHostScales(answer->scales);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop->hostLogs();
    const auto found = GalleryLocator(*windowSystem).locate({2, 2}, slotsUpTo(4), desktop->references());
    for (const WidgetPlacement& widget : widgets)
        EXPECT_EQ(found.grid.tiles[std::size_t(widget.slot)].frame, widget.bounds()) << "slot " << widget.slot;
    EXPECT_TRUE(receiptsMatchTiles(
        readReceipts(desktop->store(), desktop->publication(), desktop->liveVersion()), found.grid.tiles));
    // This process places its windows in its own points: here, pixels.
    EXPECT_EQ(windowSystem->toOwnPoints(found.grid.frame), found.grid.frame.scaledBy(2));
}

// A window over the widgets taken down just before the capture, as the stage
// is before each capture of a locate run, while the host is slow to draw what
// it uncovered: the capture reads the widgets, never what covered them, with
// a compositor (which keeps every window's pixels) and without one (where the
// screen keeps the cover's pixels until the host draws again).
class CoverTakenDown : public PrivateDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(CoverTakenDown, IsNeverReadInsteadOfTheWidgets)
{
    const bool composited = GetParam();
    server = test::PrivateXServer::start({"1920x1080x24", true});
    std::unique_ptr<test::ChildProcess> compositor;
    xcb_connection_t* connection = xcb_connect(server->display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(connection, &xcb_disconnect);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (composited) {
        compositor = std::make_unique<test::ChildProcess>(
            std::vector<std::string> {"xcompmgr"}, test::Environment {{"DISPLAY", server->display()}});
        const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S0");
        ASSERT_TRUE(test::eventually([&] {
            auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
            const bool owned = owner && owner->owner != XCB_NONE;
            std::free(owner);
            return owned;
        }));
    }
    windowSystem = openX11WindowSystem(server->display());
    desktop = std::make_unique<test::WidgetHostDesktop>(test::publicationOn({3, 3}));
    const auto widgets = test::gridPlacements({4, 7, 0, 2, 8, 5, 1, 6, 3}, 3, test::smallWidgetSide, Point {200, 90});
    desktop->startHost(server->display(), widgets);
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop->hostLogs();
    const pid_t host = desktop->hostProcesses().front();
    const ReferenceTiles references = desktop->references();

    // The cover: an unmanaged window of one colour over the whole grid, as the
    // stage is.
    Rect grid;
    for (const WidgetPlacement& widget : widgets)
        grid = grid.united(widget.bounds());
    const xcb_window_t cover = xcb_generate_id(connection);
    const std::uint32_t attributes[] = {0xd04080, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root, std::int16_t(grid.x()),
        std::int16_t(grid.y()), std::uint16_t(grid.width()), std::uint16_t(grid.height()), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, attributes);
    const auto sync = [&] { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); };
    const QPoint middle(int(widgets.front().bounds().centre().x), int(widgets.front().bounds().centre().y));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        xcb_map_window(connection, cover);
        sync();
        ASSERT_TRUE(test::eventually([&] {
            const DisplayInfo display = windowSystem->displays().front();
            return windowSystem->capture(display).pixelColor(middle) == QColor(0xd0, 0x40, 0x80);
        })) << "the cover never showed";

        // The host draws nothing for a while after the cover is gone.
        ::kill(host, SIGSTOP);
        std::thread resume([host] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(host, SIGCONT);
        });
        xcb_unmap_window(connection, cover);
        sync();
        std::optional<GalleryCapture> found;
        try {
            found = GalleryLocator(*windowSystem).locate({3, 3}, slotsUpTo(9), references);
        } catch (const GalleryAlignmentError& error) {
            ADD_FAILURE() << "the capture read something else: " << error.description();
        }
        resume.join();
        if (found) {
            EXPECT_EQ(found->grid.identityOrder, (std::vector<std::int64_t> {4, 7, 0, 2, 8, 5, 1, 6, 3}));
        }
    }

    // Without a compositor the capture waits for the host to draw; a scan
    // cancelled meanwhile (the app quits) does not wait out that second.
    if (composited)
        return;
    xcb_map_window(connection, cover);
    sync();
    ::kill(host, SIGSTOP);
    xcb_unmap_window(connection, cover);
    sync();
    CancellationSource cancel;
    std::thread quit([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(GalleryLocator(*windowSystem).locate({3, 3}, slotsUpTo(9), references, {}, cancel.token()),
        CancelledError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(600));
    quit.join();
    ::kill(host, SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CoverTakenDown, ::testing::Values(false, true),
    [](const auto& info) { return std::string(info.param ? "withACompositor" : "withoutACompositor"); });

} // namespace
} // namespace pellowmar
