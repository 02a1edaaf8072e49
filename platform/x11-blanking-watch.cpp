#include "platform/x11-blanking-watch.h"

#include "platform/xcb-replies.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/screensaver.h>

namespace pellowmar {

namespace {

// The screen saver shows (its own window, or the displays powered down).
// "Cycle" is a running saver changing its picture; "disabled" is a saver
// that is switched off and shows nothing.
bool showing(std::uint8_t state)
{
    return state == XCB_SCREENSAVER_STATE_ON || state == XCB_SCREENSAVER_STATE_CYCLE;
}

} // namespace

struct X11BlankingWatch::Connection {
    xcb_connection_t* connection = nullptr;
    std::uint8_t firstEvent = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection()
    {
        notifier.reset();
        xcb_disconnect(connection);
    }
};

std::unique_ptr<X11BlankingWatch> X11BlankingWatch::open(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    auto connection = std::make_unique<Connection>();
    connection->connection = opened.connection;
    xcb_connection_t* c = opened.connection;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (!extension || !extension->present)
        throw WindowSystemError("QueryExtension", "the X server has no MIT-SCREEN-SAVER extension");
    connection->firstEvent = extension->first_event;
    const xcb_window_t root = opened.screen->root;
    const auto selected = xcb_screensaver_select_input_checked(c, root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    if (xcb::Reply<xcb_generic_error_t> error {xcb_request_check(c, selected)})
        throw WindowSystemError("ScreenSaverSelectInput", xcb::errorText(error.get()));
    // Asked after selecting the events, so that a change in between is an
    // event still to be read.
    const auto info = xcb::take<xcb_screensaver_query_info_reply_t>(c, xcb_screensaver_query_info_reply,
        xcb_screensaver_query_info(c, root), "ScreenSaverQueryInfo");
    return std::unique_ptr<X11BlankingWatch>(new X11BlankingWatch(std::move(connection), showing(info->state)));
}

X11BlankingWatch::X11BlankingWatch(std::unique_ptr<Connection> connection, bool blankedAtStart)
    : connection_(std::move(connection))
{
    connection_->notifier
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->connection), QSocketNotifier::Read);
    connect(connection_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    QTimer::singleShot(0, this, [this, blankedAtStart] {
        setBlanked(blankedAtStart);
        // Events may have arrived with the replies of the set-up.
        readEvents();
    });
}

X11BlankingWatch::~X11BlankingWatch() = default;

void X11BlankingWatch::readEvents()
{
    while (xcb::Reply<xcb_generic_event_t> event {xcb_poll_for_event(connection_->connection)}) {
        if ((event->response_type & 0x7f) != connection_->firstEvent + XCB_SCREENSAVER_NOTIFY)
            continue;
        setBlanked(showing(reinterpret_cast<const xcb_screensaver_notify_event_t*>(event.get())->state));
    }
    if (xcb_connection_has_error(connection_->connection)) {
        // The server is gone; there is nothing more to hear.
        connection_->notifier->setEnabled(false);
    }
}

void X11BlankingWatch::setBlanked(bool now)
{
    if (now == blanked_)
        return;
    blanked_ = now;
    if (now)
        emit blanked();
    else
        emit unblanked();
}

} // namespace pellowmar
