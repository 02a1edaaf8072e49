/*
 * Turns root-window events read on a connection of its own into two signals. Configure, map, unmap
 * and circulate events of windows not ignored set a pending flag, and a zero-interval single-shot
 * timer turns any number of them into one stackingChanged once the event loop is idle. A property
 * change of _NET_CURRENT_DESKTOP gives currentDesktopChanged. open interns the atom and selects
 * the events before the object exists; readEvents drains the queue each time the socket is
 * readable.
 */
#include "platform/x11-root-watch.h"

#include "platform/xcb-replies.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cstring>

namespace pellowmar {

struct X11RootWatch::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t currentDesktop = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer burst;

    ~Connection()
    {
        // The notifier watches the connection's descriptor, so it goes before xcb_disconnect
        // closes that descriptor.
        notifier.reset();
        xcb_disconnect(connection);
    }
};

std::unique_ptr<X11RootWatch> X11RootWatch::open(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    auto connection = std::make_unique<Connection>();
    connection->connection = opened.connection;
    connection->root = opened.screen->root;
    const char name[] = "_NET_CURRENT_DESKTOP";
    // only_if_exists is 0, so the server creates the atom if no client has yet, and readEvents
    // always compares against a real atom.
    connection->currentDesktop = xcb::take<xcb_intern_atom_reply_t>(opened.connection, xcb_intern_atom_reply,
        xcb_intern_atom(opened.connection, 0, std::uint16_t(std::strlen(name)), name), "InternAtom")->atom;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    const auto cookie = xcb_change_window_attributes_checked(opened.connection, opened.screen->root, XCB_CW_EVENT_MASK, &mask);
    // The checked request is answered here, so a refusal throws now instead of arriving later as
    // an event.
    if (xcb::Reply<xcb_generic_error_t> error {xcb_request_check(opened.connection, cookie)})
        throw WindowSystemError("ChangeWindowAttributes", xcb::errorText(error.get()));
    return std::unique_ptr<X11RootWatch>(new X11RootWatch(std::move(connection)));
}

X11RootWatch::X11RootWatch(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
    // A window manager restacks many windows at once; the listener hears of
    // it once, after the burst.
    connection_->burst.setSingleShot(true);
    connection_->burst.setInterval(0);
    connect(&connection_->burst, &QTimer::timeout, this, [this] {
        stackingNews_ = false;
        emit stackingChanged();
    });
    connection_->notifier
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->connection), QSocketNotifier::Read);
    connect(connection_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Events may have arrived with the replies of the set-up.
    QTimer::singleShot(0, this, [this] { readEvents(); });
}

X11RootWatch::~X11RootWatch() = default;

void X11RootWatch::ignore(std::uint32_t window) { ignored_.insert(window); }

void X11RootWatch::readEvents()
{
    bool desktopNews = false;
    while (xcb::Reply<xcb_generic_event_t> event {xcb_poll_for_event(connection_->connection)}) {
        xcb_window_t window = XCB_WINDOW_NONE;
        // The high bit only marks events another client sent with SendEvent; masking it treats
        // those like the server's own.
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
            window = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->window;
            break;
        case XCB_MAP_NOTIFY:
            window = reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->window;
            break;
        case XCB_UNMAP_NOTIFY:
            window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window;
            break;
        case XCB_CIRCULATE_NOTIFY:
            window = reinterpret_cast<const xcb_circulate_notify_event_t*>(event.get())->window;
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            desktopNews = desktopNews || property->atom == connection_->currentDesktop;
            continue;
        }
        default:
            continue;
        }
        // The flag stays set across calls until the timer fires, so news read in several batches
        // still yields one signal.
        if (!ignored_.contains(window))
            stackingNews_ = true;
    }
    if (xcb_connection_has_error(connection_->connection)) {
        // The server is gone; there is nothing more to hear.
        connection_->notifier->setEnabled(false);
        return;
    }
    // A timer already running will report this news too; restarting it would only delay the
    // signal.
    if (stackingNews_ && !connection_->burst.isActive())
        connection_->burst.start();
    if (desktopNews)
        emit currentDesktopChanged();
}

} // namespace pellowmar
