#include "platform/x11-window-stacking.h"

#include "platform/qt-window-sync.h"
#include "platform/x11-root-watch.h"
#include "platform/xcb-replies.h"

#include <memory>
#include <string>

namespace pellowmar {
namespace {

class X11WindowStacking final : public WindowStacking {
public:
    X11WindowStacking(xcb::Connection connection, std::string displayName)
        : connection_(connection.connection)
        , root_(connection.screen->root)
        , displayName_(std::move(displayName))
    {
    }
    ~X11WindowStacking() override
    {
        watch_.reset();
        xcb_disconnect(connection_);
    }

    void stackAbove(std::uint32_t window, std::uint32_t below) override
    {
        // The window may have been mapped a moment ago through Qt's own
        // connection; a window manager or Qt restacking it at the map would
        // undo this request if it arrived first.
        syncQtWindowRequests();
        const xcb_window_t sibling = topLevelOf(below);
        const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
        const auto cookie = xcb_configure_window_checked(
            connection_, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        if (xcb::Reply<xcb_generic_error_t> error {xcb_request_check(connection_, cookie)})
            throw WindowSystemError("ConfigureWindow", xcb::errorText(error.get()));
    }

    void watchRestacking(std::uint32_t ignored, std::function<void()> changed) override
    {
        if (!watch_)
            watch_ = X11RootWatch::open(displayName_);
        watch_->ignore(ignored);
        QObject::disconnect(watch_.get(), &X11RootWatch::stackingChanged, nullptr, nullptr);
        QObject::connect(watch_.get(), &X11RootWatch::stackingChanged, std::move(changed));
    }

private:
    // Window managers put a client in a frame (and the frame sometimes in
    // another); stacking happens between the root's children.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        for (int depth = 0; depth < 8; ++depth) {
            auto tree = xcb::take<xcb_query_tree_reply_t>(
                connection_, xcb_query_tree_reply, xcb_query_tree(connection_, window), "QueryTree");
            if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE)
                return window;
            window = tree->parent;
        }
        return window;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::string displayName_;
    std::unique_ptr<X11RootWatch> watch_;
};

} // namespace

std::unique_ptr<WindowStacking> openX11WindowStacking(const std::string& displayName)
{
    return std::make_unique<X11WindowStacking>(xcb::connect(displayName), displayName);
}

} // namespace pellowmar
