#pragma once
// Replies of the X server for platform/'s own sources: freed with the reply,
// and a protocol error turned into WindowSystemError with the request named.
// Included by the X11 sources only; nothing outside platform/ sees xcb.
#include "platform/window-system.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace pellowmar::xcb {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

inline std::string errorText(const xcb_generic_error_t* error)
{
    return "X error " + std::to_string(int(error->error_code)) + " (major opcode "
        + std::to_string(int(error->major_code)) + ", resource " + std::to_string(error->resource_id) + ")";
}

// Takes a reply, turning a protocol error into our error family with the
// request named.
template <typename R, typename Fn, typename Cookie>
Reply<R> take(xcb_connection_t* connection, Fn fn, Cookie cookie, const char* request)
{
    xcb_generic_error_t* error = nullptr;
    Reply<R> reply(fn(connection, cookie, &error));
    if (error) {
        const std::string text = errorText(error);
        std::free(error);
        throw WindowSystemError(request, text);
    }
    if (!reply)
        throw WindowSystemError(request, "the connection to the X server was lost");
    return reply;
}

// The same for requests about client windows, which may vanish between the
// listing and the question; such a window is simply no longer there.
template <typename R, typename Fn, typename Cookie>
Reply<R> takeIfPresent(xcb_connection_t* connection, Fn fn, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<R> reply(fn(connection, cookie, &error));
    std::free(error);
    return reply;
}

// Connects to the named display (empty: $DISPLAY) and finds its screen.
// Throws WindowSystemError when there is no X server to talk to.
struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
};
Connection connect(const std::string& displayName);

} // namespace pellowmar::xcb
