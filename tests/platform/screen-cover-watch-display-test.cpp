// Windows over the whole screen that no window manager handles, seen by the
// watch on the test's X session as they are mapped, moved, resized, unmapped
// and destroyed by another client; the locker stand-in is one of them.
#include "platform/x11-screen-cover-watch.h"

#include "tests/platform/locker-stand-in.h"
#include "tests/support/eventually.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <string>
#include <vector>

namespace pellowmar {
namespace {

// The watch's news, in order.
struct Heard {
    std::vector<std::string> news;

    void follow(X11ScreenCoverWatch& watch)
    {
        QObject::connect(&watch, &X11ScreenCoverWatch::coverShown,
            [this](std::uint32_t window) { news.push_back("shown " + std::to_string(window)); });
        QObject::connect(&watch, &X11ScreenCoverWatch::coverGone,
            [this](std::uint32_t window) { news.push_back("gone " + std::to_string(window)); });
    }
};

bool processUntil(const std::function<bool()>& ready)
{
    return test::eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ready();
    });
}

// Another client of the display, making windows as the test says.
class OtherClient {
public:
    OtherClient()
        : connection_(xcb_connect(nullptr, nullptr))
        , screen_(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data)
    {
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    bool connected() const { return !xcb_connection_has_error(connection_); }
    int width() const { return screen_->width_in_pixels; }
    int height() const { return screen_->height_in_pixels; }

    xcb_window_t create(bool overrideRedirect, int x, int y, int width, int height)
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t values[] = {screen_->black_pixel, overrideRedirect ? 1u : 0u};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, std::int16_t(x), std::int16_t(y),
            std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_flush(connection_);
        return window;
    }
    void map(xcb_window_t window) { done(xcb_map_window(connection_, window)); }
    void unmap(xcb_window_t window) { done(xcb_unmap_window(connection_, window)); }
    void destroy(xcb_window_t window) { done(xcb_destroy_window(connection_, window)); }
    void place(xcb_window_t window, int x, int y, int width, int height)
    {
        const std::uint32_t values[]
            = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(width), std::uint32_t(height)};
        done(xcb_configure_window(connection_, window,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
    }

private:
    void done(xcb_void_cookie_t) { xcb_flush(connection_); }

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_;
};

class ScreenCoverWatch : public ::testing::Test {
private:
    int argc_ = 1;
    char program_[24] = "screen-cover-test";
    char* argv_[2] = {program_, nullptr};

protected:
    QGuiApplication app {argc_, argv_};
};

TEST_F(ScreenCoverWatch, countsOnlyUnmanagedWindowsOverTheWholeScreen)
{
    OtherClient other;
    ASSERT_TRUE(other.connected());
    const int w = other.width();
    const int h = other.height();
    // One covers the screen before the watch looks: known, and no news.
    const xcb_window_t before = other.create(true, 0, 0, w, h);
    other.map(before);
    const auto watch = X11ScreenCoverWatch::open();
    Heard heard;
    heard.follow(*watch);
    EXPECT_EQ(watch->covers(), std::set<std::uint32_t> {before});

    std::vector<std::string> expected;
    const auto expect = [&](const std::string& news) {
        expected.push_back(news);
        ASSERT_TRUE(processUntil([&] { return heard.news.size() >= expected.size(); })) << "waiting for " << news;
        // Whatever the steps before did not tell came before this.
        EXPECT_EQ(heard.news, expected);
    };
    const auto name = [](xcb_window_t window) { return std::to_string(window); };

    // A window the window manager takes over the whole screen, as a
    // full-screen video, is no locker's; nor is a small unmanaged one (a
    // menu).
    const xcb_window_t managed = other.create(false, 0, 0, w, h);
    other.map(managed);
    const xcb_window_t menu = other.create(true, 100, 100, 200, 300);
    other.map(menu);
    // Grown over the screen, it is.
    other.place(menu, 0, 0, w, h);
    expect("shown " + name(menu));
    other.unmap(menu);
    expect("gone " + name(menu));
    other.map(menu);
    expect("shown " + name(menu));
    // A border that reaches the edges counts; a window one pixel short does
    // not.
    other.place(menu, 1, 0, w - 1, h);
    expect("gone " + name(menu));
    other.place(menu, -5, -5, w + 10, h + 10);
    expect("shown " + name(menu));
    other.destroy(menu);
    expect("gone " + name(menu));
    // An unmapped one, then one created and mapped over the screen at once.
    const xcb_window_t hidden = other.create(true, 0, 0, w, h);
    const xcb_window_t shield = other.create(true, 0, 0, w, h);
    other.map(shield);
    expect("shown " + name(shield));
    other.destroy(before);
    expect("gone " + name(before));
    other.destroy(shield);
    other.destroy(hidden);
    other.destroy(managed);
    expect("gone " + name(shield));
    EXPECT_TRUE(watch->covers().empty());
}

TEST_F(ScreenCoverWatch, seesALockerComeAndGo)
{
    const auto watch = X11ScreenCoverWatch::open();
    Heard heard;
    heard.follow(*watch);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        test::LockerStandIn locker(QStringLiteral(PELLOWMAR_LOCKER_STAND_IN));
        ASSERT_TRUE(locker.start());
        ASSERT_TRUE(locker.lock());
        ASSERT_TRUE(processUntil([&] { return heard.news.size() == 1; }));
        EXPECT_EQ(heard.news.front().rfind("shown ", 0), 0u);
        EXPECT_EQ(watch->covers().size(), 1u);
        ASSERT_TRUE(locker.unlock());
        ASSERT_TRUE(processUntil([&] { return heard.news.size() == 2; }));
        EXPECT_EQ(heard.news.back().rfind("gone ", 0), 0u);
        EXPECT_TRUE(watch->covers().empty());
        heard.news.clear();
    }
}

} // namespace
} // namespace pellowmar
