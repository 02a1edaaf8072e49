#include "platform/x11-compositing-manager.h"

#include "platform/xcb-replies.h"

namespace pellowmar {

std::string compositingManagerSelection(int screenNumber) { return "_NET_WM_CM_S" + std::to_string(screenNumber); }

bool x11CompositingManagerRuns(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(opened.connection, &xcb_disconnect);
    const std::string name = compositingManagerSelection(opened.screenNumber);
    const auto atom = xcb::take<xcb_intern_atom_reply_t>(connection.get(), xcb_intern_atom_reply,
        xcb_intern_atom(connection.get(), 0, std::uint16_t(name.size()), name.data()), "InternAtom");
    const auto owner = xcb::take<xcb_get_selection_owner_reply_t>(connection.get(), xcb_get_selection_owner_reply,
        xcb_get_selection_owner(connection.get(), atom->atom), "GetSelectionOwner");
    return owner->owner != XCB_NONE;
}

} // namespace pellowmar
