#include "platform/x11-redraw-wait.h"

#include "platform/xcb-replies.h"

#include <QRect>
#include <QRegion>

#include <xcb/damage.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <poll.h>

namespace pellowmar {

namespace {

// A window waited for: its DAMAGE object, its area and what was drawn of it.
struct Watched {
    xcb_damage_damage_t damage = 0;
    QRect area;
    QRegion drawn;
};

} // namespace

void waitForRedraw(const std::string& displayName, const std::vector<std::uint32_t>& windows,
    std::chrono::milliseconds timeout, const CancellationToken& cancellation)
{
    using Clock = std::chrono::steady_clock;
    if (windows.empty())
        return;
    const auto deadline = Clock::now() + timeout;
    const xcb::Connection opened = xcb::connect(displayName);
    xcb_connection_t* connection = opened.connection;
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(connection, &xcb_disconnect);

    const auto* extension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!extension || !extension->present)
        return;
    // The extension answers nothing before its version was asked for.
    if (!xcb::takeIfPresent<xcb_damage_query_version_reply_t>(
            connection, xcb_damage_query_version_reply, xcb_damage_query_version(connection, 1, 1)))
        return;

    std::map<xcb_window_t, xcb_get_geometry_cookie_t> asked;
    for (const std::uint32_t window : windows)
        asked.emplace(window, xcb_get_geometry(connection, window));
    std::map<xcb_window_t, Watched> watched;
    for (const auto& [window, cookie] : asked) {
        auto geometry = xcb::takeIfPresent<xcb_get_geometry_reply_t>(connection, xcb_get_geometry_reply, cookie);
        if (!geometry)
            continue;
        Watched watch {xcb_generate_id(connection), QRect(0, 0, geometry->width, geometry->height), {}};
        // Raw rectangles: each drawing is reported, not only the first.
        xcb_damage_create(connection, watch.damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        watched.emplace(window, watch);
    }
    // A new damage object reports the whole window at once, as if drawn: the
    // reports that came before a round trip's answer are those, and go.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    while (xcb::Reply<xcb_generic_event_t> early {xcb_poll_for_queued_event(connection)})
        ;

    // The whole window is exposed to its program once the damage is watched,
    // so that its answer cannot come too early to be seen. The exposure is
    // sent rather than caused (by clearing the window): clearing would paint
    // the window's background on screen, a flash on every capture, and that
    // painting would count as drawn.
    for (const auto& [window, watch] : watched) {
        xcb_expose_event_t expose {};
        expose.response_type = XCB_EXPOSE;
        expose.window = window;
        expose.width = std::uint16_t(watch.area.width());
        expose.height = std::uint16_t(watch.area.height());
        char event[32] {};
        std::memcpy(event, &expose, sizeof expose);
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_EXPOSURE, event);
    }
    xcb_flush(connection);

    const std::uint8_t notify = extension->first_event + XCB_DAMAGE_NOTIFY;
    auto complete = [&] {
        for (const auto& [window, watch] : watched)
            if (!(QRegion(watch.area) - watch.drawn).isEmpty())
                return false;
        return true;
    };
    // Asked in short slices, so that a cancellation is heard soon.
    constexpr std::chrono::milliseconds slice {20};
    while (!complete() && !cancellation.isCancelled()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        xcb::Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection));
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            pollfd wait {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&wait, 1, int(std::min(left, slice).count()));
            continue;
        }
        // Errors (a window that closed meanwhile) arrive as events too.
        if ((event->response_type & 0x7f) != notify)
            continue;
        const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
        const auto found = watched.find(damage->drawable);
        if (found != watched.end())
            found->second.drawn += QRect(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
    }
    for (const auto& [window, watch] : watched)
        xcb_damage_destroy(connection, watch.damage);
    xcb_flush(connection);
}

} // namespace pellowmar
