#include "platform/x11-compositing-watch.h"

#include "platform/xcb-compositing-selection.h"
#include "platform/xcb-replies.h"

#include <QSocketNotifier>
#include <QTimer>

namespace pellowmar {

struct X11CompositingWatch::Connection {
    xcb_connection_t* connection = nullptr;
    std::uint8_t notifyEvent = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection()
    {
        notifier.reset();
        xcb_disconnect(connection);
    }
};

std::unique_ptr<X11CompositingWatch> X11CompositingWatch::open(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    auto connection = std::make_unique<Connection>();
    connection->connection = opened.connection;
    const xcb::CompositingSelection selection
        = xcb::watchCompositingSelection(opened.connection, opened.screen, opened.screenNumber);
    connection->notifyEvent = selection.notifyEvent;
    xcb_flush(opened.connection);
    return std::unique_ptr<X11CompositingWatch>(new X11CompositingWatch(std::move(connection), selection.owned));
}

X11CompositingWatch::X11CompositingWatch(std::unique_ptr<Connection> connection, bool compositing)
    : connection_(std::move(connection))
    , compositing_(compositing)
{
    if (connection_->notifyEvent == 0)
        return;
    connection_->notifier
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->connection), QSocketNotifier::Read);
    connect(connection_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    // News may have arrived with the replies of the set-up.
    QTimer::singleShot(0, this, [this] { readEvents(); });
}

X11CompositingWatch::~X11CompositingWatch() = default;

void X11CompositingWatch::readEvents()
{
    // Each piece of news tells whether a manager runs after it; the listener
    // hears how it stands once the news read so far is taken.
    bool compositing = compositing_;
    while (xcb::Reply<xcb_generic_event_t> event {xcb_poll_for_event(connection_->connection)}) {
        if (const std::optional<bool> news = xcb::compositingNews(*event, connection_->notifyEvent))
            compositing = *news;
    }
    if (xcb_connection_has_error(connection_->connection)) {
        // The server is gone; there is nothing more to hear.
        connection_->notifier->setEnabled(false);
    }
    if (compositing == compositing_)
        return;
    compositing_ = compositing;
    emit compositingChanged(compositing);
}

} // namespace pellowmar
