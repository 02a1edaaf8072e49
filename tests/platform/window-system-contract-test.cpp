// One suite for every window server implementation: what detection relies on
// must hold for the fake exactly as for X11.
#include "platform/fake-window-system.h"
#include "platform/x11-window-system.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <QImage>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace pellowmar {
namespace {

// What a test asks a desktop to show: where, under which class and pid, with an optional opacity
// (absent means none is set), filled with one colour.
struct WindowSpec {
    Rect bounds;
    std::string windowClass;
    std::int32_t pid;
    std::optional<double> alpha;
    QColor colour;
};

// Puts windows on a desktop and gives the WindowSystem that observes it.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Returns the new window's identifier once it is shown.
    virtual std::uint32_t show(const WindowSpec& spec) = 0;
    // The returned reference is owned by the desktop and lives as long as it.
    virtual const WindowSystem& system() = 0;
};

class FakeDesktop : public Desktop {
public:
    // Only the first screen's scale is set; the "AtTwoPixelsAPoint" case passes 2.
    explicit FakeDesktop(double scale = 1) { fake_.screens.front().scale = scale; }
    std::uint32_t show(const WindowSpec& spec) override
    {
        // The picture is filled entirely with the spec's colour, so any point sampled inside the
        // window reads that colour back.
        QImage picture(int(spec.bounds.width()), int(spec.bounds.height()), QImage::Format_RGB32);
        picture.fill(spec.colour);
        // Inserting at the front makes each new window the frontmost, so a window shown second is
        // listed before one shown first.
        fake_.stack.insert(fake_.stack.begin(),
            {WindowInfo {nextID_, spec.pid, spec.windowClass, spec.bounds, normalWindowLayer, spec.alpha}, picture});
        // Identifiers start at 100 and rise by one: the first window is 100, the second 101.
        return nextID_++;
    }
    const WindowSystem& system() override { return fake_; }

private:
    FakeWindowSystem fake_;
    std::uint32_t nextID_ = 100;
};

// Creates real windows on the running X server and reads them back through the X11 window system,
// so the same tests check the real implementation.
class X11Desktop : public Desktop {
public:
    X11Desktop()
        : system_(openX11WindowSystem())
        , connection_(sharedConnection())
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    // Destroys only the windows this desktop made and flushes so the server sees it before the
    // next test; the shared connection stays open.
    ~X11Desktop() override
    {
        for (auto window : created_)
            xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
    }

    std::uint32_t show(const WindowSpec& spec) override
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        // The background pixel takes the colour's low 24 bits, dropping alpha: QColor(0, 200,
        // 0).rgb() is 0xff00c800, giving 0x00c800.
        const std::uint32_t values[] = {std::uint32_t(spec.colour.rgb() & 0xffffff)};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, std::int16_t(spec.bounds.x()),
            std::int16_t(spec.bounds.y()), std::uint16_t(spec.bounds.width()), std::uint16_t(spec.bounds.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
        // WM_CLASS holds two NUL-terminated strings; the length 9 keeps the NUL after "contract",
        // so "Editor" gives "contract\0Editor\0", 16 bytes.
        const std::string wmClass = std::string("contract\0", 9) + spec.windowClass + std::string(1, '\0');
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            std::uint32_t(wmClass.size()), wmClass.data());
        const auto pid = std::uint32_t(spec.pid);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (spec.alpha) {
            // Opacity scales alpha to the full 32-bit range: 0.5 becomes 2147483647, which is why
            // the test compares within 1e-6.
            const auto opacity = std::uint32_t(*spec.alpha * 0xffffffffu);
            xcb_change_property(
                connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &opacity);
        }
        // Program-specified position and size, so the window manager keeps them.
        std::uint32_t hints[18] = {1 | 2 | 4 | 8};
        // Words 1 to 4 hold x, y, width and height after the flag word; the remaining words stay
        // zero.
        hints[1] = std::uint32_t(spec.bounds.x());
        hints[2] = std::uint32_t(spec.bounds.y());
        hints[3] = std::uint32_t(spec.bounds.width());
        hints[4] = std::uint32_t(spec.bounds.height());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        // No decorations, so the client's place is the place asked for.
        const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, 5, motif);
        // Recorded before mapping, so the destructor removes it even if the wait below fails.
        created_.push_back(window);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        // The window manager maps it asynchronously; wait until the server lists it
        // where it was asked to be.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Up to 200 polls 25 ms apart, about five seconds; a match needs both the identifier
            // and exact bounds, so a window the manager moved keeps the loop waiting.
            for (const auto& info : system_->windows())
                if (info.windowID == window && info.bounds == spec.bounds) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the compositor paint
                    return window;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // On timeout, lists each window that has bounds as " id@x,y wxh" so the failure shows
        // where windows actually are.
        std::string seen;
        for (const auto& info : system_->windows())
            if (info.bounds)
                seen += " " + std::to_string(info.windowID) + "@" + std::to_string(info.bounds->x()) + ","
                    + std::to_string(info.bounds->y()) + " " + std::to_string(info.bounds->width()) + "x"
                    + std::to_string(info.bounds->height());
        ADD_FAILURE() << "window " << window << " never appeared where asked; listed:" << seen;
        // Returns anyway so the test's own assertions report what follows.
        return window;
    }
    const WindowSystem& system() override { return *system_; }

private:
    // One connection for the whole run: a fresh connection would hand out the
    // same window numbers again while the window manager may still list the
    // previous test's windows under them.
    static xcb_connection_t* sharedConnection()
    {
        // The static local connects once, to the display named by the environment, and is never
        // disconnected.
        static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        return connection;
    }

    xcb_atom_t atom(const char* name)
    {
        // only_if_exists is 0, so a missing atom is created; a failed reply yields atom 0.
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    }

    // The window system is owned here; the connection is shared and not owned.
    std::unique_ptr<WindowSystem> system_;
    xcb_connection_t* connection_;
    xcb_screen_t* screen_ = nullptr;
    std::vector<xcb_window_t> created_;
};

struct DesktopCase {
    const char* name;
    // Called once per test, so each test starts on a fresh desktop.
    std::function<std::unique_ptr<Desktop>()> make;
};
// Lets gtest print a case by its name.
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

class WindowSystemContract : public ::testing::TestWithParam<DesktopCase> {
protected:
    void SetUp() override { desktop = GetParam().make(); }
    std::unique_ptr<Desktop> desktop;
};

// The window shown later must be listed earlier, and each window's class, pid, bounds, layer and
// opacity must come back as given, the back one with no opacity.
TEST_P(WindowSystemContract, ListsWindowsFrontToBackWithTheirProperties)
{
    const auto back = desktop->show({Rect(100, 120, 200, 200), "dev.pellowmar.widget-host", 4242, std::nullopt, Qt::red});
    const auto front = desktop->show({Rect(150, 170, 300, 180), "Editor", 4343, 0.5, Qt::blue});
    const auto windows = desktop->system().windows();
    auto find = [&](std::uint32_t id) {
        return std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.windowID == id; });
    };
    const auto backEntry = find(back);
    const auto frontEntry = find(front);
    ASSERT_NE(backEntry, windows.end());
    ASSERT_NE(frontEntry, windows.end());
    // Comparing iterators checks order: an earlier position in the list means nearer the front.
    EXPECT_LT(frontEntry, backEntry);
    EXPECT_EQ(backEntry->windowClass, "dev.pellowmar.widget-host");
    EXPECT_EQ(backEntry->ownerPID, 4242);
    EXPECT_EQ(backEntry->bounds, Rect(100, 120, 200, 200));
    EXPECT_EQ(backEntry->layer, normalWindowLayer);
    EXPECT_FALSE(backEntry->alpha);
    ASSERT_TRUE(frontEntry->alpha);
    EXPECT_NEAR(*frontEntry->alpha, 0.5, 1e-6);
}

TEST_P(WindowSystemContract, CapturesEachDisplayAtItsSize)
{
    desktop->show({Rect(300, 300, 150, 150), "Editor", 1, std::nullopt, QColor(0, 200, 0)});
    const auto displays = desktop->system().displays();
    ASSERT_FALSE(displays.empty());
    EXPECT_TRUE(displays.front().frame.contains(Rect(300, 300, 150, 150)));
    // In the display's pixels, `scale` to a point.
    const DisplayInfo& display = displays.front();
    const QImage image = desktop->system().capture(display);
    // The capture is in pixels, the frame in points: a frame 800 points wide at scale 2 gives an
    // image 1600 pixels wide.
    EXPECT_EQ(image.size(), QSize(int(display.frame.width() * display.scale), int(display.frame.height() * display.scale)));
    // 375 is the window's centre (300 + 150 / 2); made relative to the display and scaled, it is
    // pixel (750, 750) on a display at the origin with scale 2.
    const QColor centre = image.pixelColor(
        int((375 - display.frame.x()) * display.scale), int((375 - display.frame.y()) * display.scale));
    EXPECT_EQ(centre, QColor(0, 200, 0));
}

#ifndef PELLOWMAR_X11_CONTRACT
INSTANTIATE_TEST_SUITE_P(Fake, WindowSystemContract,
    ::testing::Values(DesktopCase {"inMemory", [] { return std::unique_ptr<Desktop>(new FakeDesktop); }},
        DesktopCase {"inMemoryAtTwoPixelsAPoint", [] { return std::unique_ptr<Desktop>(new FakeDesktop(2)); }}),
    test::NamedByContent());
#else
// Only where an X session is running (the display label).
INSTANTIATE_TEST_SUITE_P(X11, WindowSystemContract,
    ::testing::Values(DesktopCase {"xcb", [] { return std::unique_ptr<Desktop>(new X11Desktop); }}),
    test::NamedByContent());
#endif

} // namespace
} // namespace pellowmar
