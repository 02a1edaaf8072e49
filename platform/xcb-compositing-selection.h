#pragma once
// The compositing manager's selection on one of platform/'s own xcb
// connections: whether a manager owns it now, and news of its owner where the
// server's XFixes extension tells it. Included by the X11 sources only.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace pellowmar::xcb {

struct CompositingSelection {
    // A compositing manager owns the screen's selection.
    bool owned = false;
    // The event number of XFixes' news of the selection's owner; 0 where the
    // server has no XFixes, and a manager that starts or stops later goes
    // unheard.
    std::uint8_t notifyEvent = 0;
};

// Asks who owns the manager selection of the connection's screen
// `screenNumber`, and asks the server for news of its owner from now on.
CompositingSelection watchCompositingSelection(
    xcb_connection_t* connection, const xcb_screen_t* screen, int screenNumber);

// Whether a compositing manager runs after `event`, where it is news of the
// selection's owner (`notifyEvent` as watched); none for any other event.
std::optional<bool> compositingNews(const xcb_generic_event_t& event, std::uint8_t notifyEvent);

} // namespace pellowmar::xcb
