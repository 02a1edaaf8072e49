#include "platform/x11-screen-cover-watch.h"

#include "platform/xcb-replies.h"

#include <QSocketNotifier>
#include <QTimer>

#include <unordered_map>
#include <vector>

namespace pellowmar {

// What the watch knows of one child of the root window, from the server's
// answers at the start and its notifications since.
struct X11ScreenCoverWatch::Child {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t border = 0;
    // Size unknown: a window handed back to the root says only where it is.
    bool measured = false;
    bool overrideRedirect = false;
    bool mapped = false;

    void place(std::int64_t left, std::int64_t top, std::int64_t w, std::int64_t h, std::int64_t borderWidth)
    {
        x = left;
        y = top;
        width = w;
        height = h;
        border = borderWidth;
        measured = true;
    }
};

struct X11ScreenCoverWatch::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::int64_t rootWidth = 0;
    std::int64_t rootHeight = 0;
    std::unordered_map<xcb_window_t, Child> children;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Connection()
    {
        notifier.reset();
        xcb_disconnect(connection);
    }
};

std::unique_ptr<X11ScreenCoverWatch> X11ScreenCoverWatch::open(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    auto connection = std::make_unique<Connection>();
    connection->connection = opened.connection;
    xcb_connection_t* c = opened.connection;
    const xcb_window_t root = opened.screen->root;
    connection->root = root;
    // The root's own size changes with the displays; its children come, go,
    // map and move. Watching is open to every client, unlike redirecting.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const auto selected = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb::Reply<xcb_generic_error_t> error {xcb_request_check(c, selected)})
        throw WindowSystemError("ChangeWindowAttributes", xcb::errorText(error.get()));

    // Asked after selecting the events, so that a change in between is an
    // event still to be read; replayed over these answers, each event leaves
    // what it changed as it is now.
    const auto rootGeometry = xcb_get_geometry(c, root);
    const auto tree = xcb::take<xcb_query_tree_reply_t>(c, xcb_query_tree_reply, xcb_query_tree(c, root), "QueryTree");
    const auto size = xcb::take<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, rootGeometry, "GetGeometry");
    connection->rootWidth = size->width;
    connection->rootHeight = size->height;
    const xcb_window_t* windows = xcb_query_tree_children(tree.get());
    const auto count = std::size_t(std::max(0, xcb_query_tree_children_length(tree.get())));
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies(count);
    std::vector<xcb_get_geometry_cookie_t> geometryCookies(count);
    for (std::size_t i = 0; i < count; ++i) {
        attributeCookies[i] = xcb_get_window_attributes(c, windows[i]);
        geometryCookies[i] = xcb_get_geometry(c, windows[i]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto attributes = xcb::takeIfPresent<xcb_get_window_attributes_reply_t>(
            c, xcb_get_window_attributes_reply, attributeCookies[i]);
        const auto geometry
            = xcb::takeIfPresent<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, geometryCookies[i]);
        // Gone since the listing: its destruction is an event still to read.
        if (!attributes || !geometry)
            continue;
        Child& child = connection->children[windows[i]];
        child.place(geometry->x, geometry->y, geometry->width, geometry->height, geometry->border_width);
        child.overrideRedirect = attributes->override_redirect;
        child.mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    }
    return std::unique_ptr<X11ScreenCoverWatch>(new X11ScreenCoverWatch(std::move(connection)));
}

X11ScreenCoverWatch::X11ScreenCoverWatch(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection))
{
    covers_ = coveringNow();
    connection_->notifier
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->connection), QSocketNotifier::Read);
    connect(connection_->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Events may have arrived with the replies of the set-up.
    QTimer::singleShot(0, this, [this] { readEvents(); });
}

X11ScreenCoverWatch::~X11ScreenCoverWatch() = default;

void X11ScreenCoverWatch::readEvents()
{
    // Asking a size reads the socket while it waits for the answer: the
    // events read with it are taken before the notifier would tell of them.
    do {
        while (xcb::Reply<xcb_generic_event_t> event {xcb_poll_for_event(connection_->connection)})
            takeEvent(event.get());
        if (xcb_connection_has_error(connection_->connection)) {
            // The server is gone; there is nothing more to hear.
            connection_->notifier->setEnabled(false);
            return;
        }
    } while (measureCandidates());
    const std::set<std::uint32_t> now = coveringNow();
    const std::set<std::uint32_t> before = std::exchange(covers_, now);
    for (const std::uint32_t window : before)
        if (!now.contains(window))
            emit coverGone(window);
    for (const std::uint32_t window : now)
        if (!before.contains(window))
            emit coverShown(window);
}

void X11ScreenCoverWatch::takeEvent(const void* generic)
{
    auto& children = connection_->children;
    const xcb_window_t root = connection_->root;
    const auto* event = static_cast<const xcb_generic_event_t*>(generic);
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto* created = static_cast<const xcb_create_notify_event_t*>(generic);
        if (created->parent != root)
            break;
        Child child;
        child.place(created->x, created->y, created->width, created->height, created->border_width);
        child.overrideRedirect = created->override_redirect;
        children[created->window] = child;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        children.erase(static_cast<const xcb_destroy_notify_event_t*>(generic)->window);
        break;
    case XCB_REPARENT_NOTIFY: {
        const auto* moved = static_cast<const xcb_reparent_notify_event_t*>(generic);
        if (moved->parent != root) {
            // Taken into a window manager's frame, or any other window's.
            children.erase(moved->window);
        } else {
            Child child;
            child.x = moved->x;
            child.y = moved->y;
            child.overrideRedirect = moved->override_redirect;
            children[moved->window] = child;
        }
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* mapped = static_cast<const xcb_map_notify_event_t*>(generic);
        if (mapped->event != root)
            break;
        Child& child = children[mapped->window];
        child.mapped = true;
        child.overrideRedirect = mapped->override_redirect;
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto* unmapped = static_cast<const xcb_unmap_notify_event_t*>(generic);
        if (unmapped->event != root)
            break;
        if (const auto found = children.find(unmapped->window); found != children.end())
            found->second.mapped = false;
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configured = static_cast<const xcb_configure_notify_event_t*>(generic);
        if (configured->window == root) {
            connection_->rootWidth = configured->width;
            connection_->rootHeight = configured->height;
            break;
        }
        if (configured->event != root)
            break;
        Child& child = children[configured->window];
        child.place(configured->x, configured->y, configured->width, configured->height, configured->border_width);
        child.overrideRedirect = configured->override_redirect;
        break;
    }
    case XCB_GRAVITY_NOTIFY: {
        const auto* moved = static_cast<const xcb_gravity_notify_event_t*>(generic);
        if (moved->event != root)
            break;
        if (const auto found = children.find(moved->window); found != children.end()) {
            found->second.x = moved->x;
            found->second.y = moved->y;
        }
        break;
    }
    default:
        break;
    }
}

// Asks the size of every mapped override-redirect window whose
// notifications never told it; one that is gone by then is simply no cover.
// Says whether it asked.
bool X11ScreenCoverWatch::measureCandidates()
{
    xcb_connection_t* c = connection_->connection;
    bool asked = false;
    for (auto& [window, child] : connection_->children) {
        if (!child.mapped || !child.overrideRedirect || child.measured)
            continue;
        asked = true;
        const auto geometry
            = xcb::takeIfPresent<xcb_get_geometry_reply_t>(c, xcb_get_geometry_reply, xcb_get_geometry(c, window));
        // Asked once: a window gone by then counts as empty until its
        // destruction is read.
        if (geometry)
            child.place(geometry->x, geometry->y, geometry->width, geometry->height, geometry->border_width);
        else
            child.place(child.x, child.y, 0, 0, 0);
    }
    return asked;
}

std::set<std::uint32_t> X11ScreenCoverWatch::coveringNow() const
{
    std::set<std::uint32_t> covering;
    for (const auto& [window, child] : connection_->children) {
        const std::int64_t outside = 2 * child.border;
        if (child.mapped && child.overrideRedirect && child.measured && child.x <= 0 && child.y <= 0
            && child.x + child.width + outside >= connection_->rootWidth
            && child.y + child.height + outside >= connection_->rootHeight)
            covering.insert(window);
    }
    return covering;
}

} // namespace pellowmar
