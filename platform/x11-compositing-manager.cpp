/*
 * Tells whether a compositing manager owns the screen's manager selection.
 * x11CompositingManagerRuns asks once, on a connection it opens and closes itself.
 * watchCompositingSelection works on a caller's connection: it reports the current owner and
 * subscribes to XFixes selection events, returning the event code to match. compositingNews then
 * turns each matching event into the new state, and it ignores every event when that code is zero.
 */
#include "platform/x11-compositing-manager.h"

#include "platform/xcb-compositing-selection.h"
#include "platform/xcb-replies.h"

#include <xcb/xfixes.h>

namespace pellowmar {

// Screen 0 gives "_NET_WM_CM_S0", screen 2 gives "_NET_WM_CM_S2".
std::string compositingManagerSelection(int screenNumber) { return "_NET_WM_CM_S" + std::to_string(screenNumber); }

bool x11CompositingManagerRuns(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    // Disconnects on every return or exception.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(opened.connection, &xcb_disconnect);
    const std::string name = compositingManagerSelection(opened.screenNumber);
    const auto atom = xcb::take<xcb_intern_atom_reply_t>(connection.get(), xcb_intern_atom_reply,
        xcb_intern_atom(connection.get(), 0, std::uint16_t(name.size()), name.data()), "InternAtom");
    const auto owner = xcb::take<xcb_get_selection_owner_reply_t>(connection.get(), xcb_get_selection_owner_reply,
        xcb_get_selection_owner(connection.get(), atom->atom), "GetSelectionOwner");
    return owner->owner != XCB_NONE;
}

namespace xcb {

CompositingSelection watchCompositingSelection(
    xcb_connection_t* connection, const xcb_screen_t* screen, int screenNumber)
{
    CompositingSelection selection;
    const std::string name = compositingManagerSelection(screenNumber);
    const auto atom = takeIfPresent<xcb_intern_atom_reply_t>(connection, xcb_intern_atom_reply,
        xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()));
    // A failed intern ends here with the selection as default-constructed, so no events are
    // subscribed.
    if (!atom)
        return selection;
    const auto owner = takeIfPresent<xcb_get_selection_owner_reply_t>(
        connection, xcb_get_selection_owner_reply, xcb_get_selection_owner(connection, atom->atom));
    selection.owned = owner && owner->owner != XCB_NONE;
    // XFixes must be told the version this side speaks before any other of
    // its requests.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const auto version = xfixes && xfixes->present
        ? takeIfPresent<xcb_xfixes_query_version_reply_t>(connection, xcb_xfixes_query_version_reply,
            xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION))
        : nullptr;
    if (!version)
        return selection;
    // Owner change, destruction of the owner's window and its client closing each produce a
    // notify, so a manager that crashes is heard as well as one that quits.
    xcb_xfixes_select_selection_input(connection, screen->root, atom->atom,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // This is the code each such event carries; compositingNews compares against it.
    selection.notifyEvent = std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    return selection;
}

std::optional<bool> compositingNews(const xcb_generic_event_t& event, std::uint8_t notifyEvent)
{
    // The top bit of response_type marks an event sent by another client, so it is masked off
    // first.
    if (notifyEvent == 0 || (event.response_type & 0x7f) != notifyEvent)
        return std::nullopt;
    const auto& news = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    // A manager that starts takes the selection; one that stops, or ends,
    // leaves it without an owner.
    return news.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && news.owner != XCB_NONE;
}

} // namespace xcb
} // namespace pellowmar
