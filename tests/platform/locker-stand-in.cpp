// A screen locker as many X11 lockers behave: it covers the whole screen with
// a window that no window manager handles, takes the keyboard and the pointer
// (asking again while another client holds them), and exits without telling
// anybody once the person is done. It tells nobody but the test that it
// locks.
//
// Talks with the test over its standard streams: writes "ready" once
// connected, locks at the first line it reads ("go"), writes "locked" once
// the window is mapped and both grabs are held, and exits at the next line or
// when its input closes, and after two minutes at the latest, so that a test
// that lost it never leaves the display locked.
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int lifetimeMilliseconds = 120000;

// Waits for a line on the standard input; false when it closed or the
// lifetime is over.
bool readLine(int timeoutMilliseconds)
{
    pollfd input {STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, timeoutMilliseconds) <= 0)
        return false;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1)
        if (c == '\n')
            return true;
    return false;
}

template <typename Ask>
bool grab(xcb_connection_t* connection, Ask ask)
{
    // A locker started while a menu holds the pointer tries again, as real
    // ones do, for a few seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (ask(connection) == XCB_GRAB_STATUS_SUCCESS)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    std::printf("ready\n");
    std::fflush(stdout);
    if (!readLine(lifetimeMilliseconds))
        return 0;

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, 1, XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
        screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, window);
    const bool keyboard = grab(connection, [window](xcb_connection_t* c) {
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const std::uint8_t status = reply ? reply->status : std::uint8_t(XCB_GRAB_STATUS_FROZEN);
        std::free(reply);
        return status;
    });
    const bool pointer = grab(connection, [window](xcb_connection_t* c) {
        auto* reply = xcb_grab_pointer_reply(c,
            xcb_grab_pointer(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                window, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const std::uint8_t status = reply ? reply->status : std::uint8_t(XCB_GRAB_STATUS_FROZEN);
        std::free(reply);
        return status;
    });
    if (!keyboard || !pointer) {
        std::fprintf(stderr, "could not take the keyboard and the pointer\n");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    readLine(lifetimeMilliseconds);
    // Exits as the lockers do: the server takes the window and the grabs
    // with the connection.
    xcb_disconnect(connection);
    return 0;
}
