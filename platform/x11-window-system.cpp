#include "platform/x11-window-system.h"

#include "platform/display-scale.h"
#include "platform/xcb-replies.h"

#include <QImage>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_set>

namespace pellowmar {
namespace {

using xcb::Reply;
using xcb::take;
using xcb::takeIfPresent;

class X11WindowSystem : public WindowSystem {
public:
    X11WindowSystem(xcb_connection_t* connection, xcb_screen_t* screen)
        : connection_(connection)
        , screen_(screen)
    {
        const char* names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_PID", "WM_CLASS",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_BELOW",
            "_NET_WM_WINDOW_OPACITY", "_NET_FRAME_EXTENTS", "RESOURCE_MANAGER"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        for (std::size_t i = 0; i < std::size(names); ++i)
            atoms_[i] = take<xcb_intern_atom_reply_t>(connection_, xcb_intern_atom_reply, cookies[i], "InternAtom")->atom;
    }
    ~X11WindowSystem() override { xcb_disconnect(connection_); }

    std::vector<WindowInfo> windows() const override;
    std::vector<DisplayInfo> displays() const override;
    QImage capture(const DisplayInfo& display) const override;
    // X11 has no per-application permission for reading the screen.
    bool screenCaptureAllowed() const override { return true; }

private:
    enum Atom {
        clientListStacking,
        clientList,
        wmPid,
        wmClass,
        windowType,
        typeDesktop,
        wmState,
        stateBelow,
        opacity,
        frameExtents,
        resourceManager,
        atomCount
    };

    // A display as the window server has it: its area in pixels, and how many
    // of them make a point.
    struct Monitor {
        std::uint32_t id = 0;
        Rect pixels;
        double scale = 1;
    };

    std::vector<std::uint32_t> listProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    std::optional<xcb_window_t> clientIn(xcb_window_t window, const std::unordered_set<xcb_window_t>& clients,
        int depth) const;
    std::optional<Rect> pixelBounds(xcb_window_t client, xcb_window_t topLevel) const;
    WindowInfo describe(xcb_window_t client, xcb_window_t topLevel, const std::vector<Monitor>& monitors) const;
    std::vector<Monitor> monitors() const;
    std::optional<std::string> resource(std::string_view name) const;
    std::string atomName(xcb_atom_t atom) const;

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    xcb_atom_t atoms_[atomCount] {};
};

// Points are laid out per display as Qt lays them out: a display keeps its
// top-left corner where the window server has it, and from there every point
// spans `scale` pixels.
Rect toPoints(const Rect& pixels, const Rect& display, double scale)
{
    return Rect(display.x() + (pixels.x() - display.x()) / scale, display.y() + (pixels.y() - display.y()) / scale,
        pixels.width() / scale, pixels.height() / scale);
}

std::vector<std::uint32_t> X11WindowSystem::listProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    auto reply = takeIfPresent<xcb_get_property_reply_t>(connection_, xcb_get_property_reply,
        xcb_get_property(connection_, 0, window, property, type, 0, 4096));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Window managers reparent clients into frames; the client is the frame's
// child (or grandchild) that appears in the managed-client list.
std::optional<xcb_window_t> X11WindowSystem::clientIn(
    xcb_window_t window, const std::unordered_set<xcb_window_t>& clients, int depth) const
{
    if (clients.count(window))
        return window;
    if (depth == 0)
        return std::nullopt;
    auto tree = takeIfPresent<xcb_query_tree_reply_t>(connection_, xcb_query_tree_reply, xcb_query_tree(connection_, window));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
        if (auto found = clientIn(children[i], clients, depth - 1))
            return found;
    return std::nullopt;
}

// The client's place in pixels; for a window the window manager framed, the
// frame's: the frame extents it announces around the client, or else the frame
// window it put the client in.
std::optional<Rect> X11WindowSystem::pixelBounds(xcb_window_t client, xcb_window_t topLevel) const
{
    // left, right, top, bottom
    const auto extents = listProperty(client, atoms_[frameExtents], XCB_ATOM_CARDINAL);
    const bool announced = extents.size() == 4;
    const xcb_window_t measured = announced ? client : topLevel;
    auto geometry = takeIfPresent<xcb_get_geometry_reply_t>(connection_, xcb_get_geometry_reply,
        xcb_get_geometry(connection_, measured));
    auto origin = takeIfPresent<xcb_translate_coordinates_reply_t>(connection_, xcb_translate_coordinates_reply,
        xcb_translate_coordinates(connection_, measured, screen_->root, 0, 0));
    if (!geometry || !origin)
        return std::nullopt;
    const Rect bounds(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    if (!announced)
        return bounds;
    return Rect(bounds.x() - extents[0], bounds.y() - extents[2], bounds.width() + extents[0] + extents[1],
        bounds.height() + extents[2] + extents[3]);
}

WindowInfo X11WindowSystem::describe(xcb_window_t client, xcb_window_t topLevel, const std::vector<Monitor>& monitors) const
{
    WindowInfo info;
    info.windowID = client;
    info.layer = normalWindowLayer;
    if (const auto pixels = pixelBounds(client, topLevel)) {
        // In the points of the display that holds the window's middle.
        const auto home = std::find_if(monitors.begin(), monitors.end(),
            [&](const Monitor& monitor) { return monitor.pixels.contains(pixels->centre()); });
        const Monitor& monitor = home != monitors.end() ? *home : monitors.front();
        info.bounds = toPoints(*pixels, monitor.pixels, monitor.scale);
    }

    if (auto pid = listProperty(client, atoms_[wmPid], XCB_ATOM_CARDINAL); !pid.empty())
        info.ownerPID = std::int32_t(pid.front());
    auto wmClassReply = takeIfPresent<xcb_get_property_reply_t>(connection_, xcb_get_property_reply,
        xcb_get_property(connection_, 0, client, atoms_[wmClass], XCB_ATOM_STRING, 0, 1024));
    if (wmClassReply && wmClassReply->format == 8) {
        // "instance\0class\0"
        const auto* text = static_cast<const char*>(xcb_get_property_value(wmClassReply.get()));
        const std::string value(text, std::size_t(xcb_get_property_value_length(wmClassReply.get())));
        const auto split = value.find('\0');
        if (split != std::string::npos)
            info.windowClass = value.substr(split + 1, value.find('\0', split + 1) - split - 1);
    }
    // An unmanaged window has no window manager to place it in a layer, but
    // may declare one in the same properties: a desktop-level window that
    // bypasses the window manager (a stage drawn over the widgets) says there
    // that it lives below normal windows, and then covers nothing.
    const auto types = listProperty(client, atoms_[windowType], XCB_ATOM_ATOM);
    const auto states = listProperty(client, atoms_[wmState], XCB_ATOM_ATOM);
    if (std::count(types.begin(), types.end(), atoms_[typeDesktop]) || std::count(states.begin(), states.end(), atoms_[stateBelow]))
        info.layer = desktopWindowLayer;
    // Compositors read the opacity from the frame; window managers copy it
    // there from the client, so either may carry it.
    auto alpha = listProperty(client, atoms_[opacity], XCB_ATOM_CARDINAL);
    if (alpha.empty() && topLevel != client)
        alpha = listProperty(topLevel, atoms_[opacity], XCB_ATOM_CARDINAL);
    // The property is a 32-bit fraction; tools write a chosen opacity either
    // truncated or rounded to it, so 5 % arrives as a hair below or above 0.05.
    // Rounding back to millionths recovers the opacity that was chosen, which
    // the cover test compares exactly.
    if (!alpha.empty())
        info.alpha = std::round(double(alpha.front()) / 0xffffffffu * 1e6) / 1e6;
    return info;
}

std::vector<WindowInfo> X11WindowSystem::windows() const
{
    // The managed clients; the real stacking comes from the root's children,
    // which also holds unmanaged (override-redirect) windows such as menus.
    auto stacking = listProperty(screen_->root, atoms_[clientListStacking], XCB_ATOM_WINDOW);
    if (stacking.empty())
        stacking = listProperty(screen_->root, atoms_[clientList], XCB_ATOM_WINDOW);
    const std::unordered_set<xcb_window_t> clients(stacking.begin(), stacking.end());

    auto tree = take<xcb_query_tree_reply_t>(connection_, xcb_query_tree_reply,
        xcb_query_tree(connection_, screen_->root), "QueryTree");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(connection_, children[i]));

    const std::vector<Monitor> screens = monitors();
    std::vector<WindowInfo> list;
    for (int i = count - 1; i >= 0; --i) {
        auto attributes = takeIfPresent<xcb_get_window_attributes_reply_t>(connection_, xcb_get_window_attributes_reply,
            cookies[std::size_t(i)]);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        if (auto client = clientIn(children[i], clients, 2))
            list.push_back(describe(*client, children[i], screens));
        else if (attributes->override_redirect)
            list.push_back(describe(children[i], children[i], screens));
    }
    return list;
}

std::optional<std::string> X11WindowSystem::resource(std::string_view name) const
{
    auto reply = takeIfPresent<xcb_get_property_reply_t>(connection_, xcb_get_property_reply,
        xcb_get_property(connection_, 0, screen_->root, atoms_[resourceManager], XCB_ATOM_STRING, 0, 1 << 20));
    if (!reply || reply->format != 8)
        return std::nullopt;
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
        std::size_t(xcb_get_property_value_length(reply.get())));
    return xResourceValue(text, name);
}

std::string X11WindowSystem::atomName(xcb_atom_t atom) const
{
    auto reply = takeIfPresent<xcb_get_atom_name_reply_t>(connection_, xcb_get_atom_name_reply,
        xcb_get_atom_name(connection_, atom));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()), std::size_t(xcb_get_atom_name_name_length(reply.get())));
}

std::vector<X11WindowSystem::Monitor> X11WindowSystem::monitors() const
{
    // Asked afresh every time: the desktop's settings may change the scale
    // while we run.
    const auto settings = DisplayScaleSettings::fromEnvironment(resource("Xft.dpi"));
    std::vector<Monitor> list;
    const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (randr && randr->present) {
        auto version = takeIfPresent<xcb_randr_query_version_reply_t>(connection_, xcb_randr_query_version_reply,
            xcb_randr_query_version(connection_, 1, 5));
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            auto monitors = take<xcb_randr_get_monitors_reply_t>(connection_, xcb_randr_get_monitors_reply,
                xcb_randr_get_monitors(connection_, screen_->root, 1), "RandR GetMonitors");
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it))
                list.push_back({it.data->name, Rect(it.data->x, it.data->y, it.data->width, it.data->height),
                    displayScale(settings, atomName(it.data->name), list.size())});
        }
    }
    if (list.empty())
        list.push_back({screen_->root, Rect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels),
            displayScale(settings, "screen", 0)});
    return list;
}

std::vector<DisplayInfo> X11WindowSystem::displays() const
{
    std::vector<DisplayInfo> list;
    for (const Monitor& monitor : monitors())
        list.push_back({monitor.id, toPoints(monitor.pixels, monitor.pixels, monitor.scale), monitor.scale});
    return list;
}

QImage X11WindowSystem::capture(const DisplayInfo& display) const
{
    // Back from points to the display's pixels, its corner being where it was.
    const Rect frame(display.frame.x(), display.frame.y(), std::round(display.frame.width() * display.scale),
        std::round(display.frame.height() * display.scale));
    auto image = take<xcb_get_image_reply_t>(connection_, xcb_get_image_reply,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(frame.x()),
            std::int16_t(frame.y()), std::uint16_t(frame.width()), std::uint16_t(frame.height()), ~0u),
        "GetImage");
    const auto* setup = xcb_get_setup(connection_);
    int bitsPerPixel = 0;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == image->depth)
            bitsPerPixel = it.data->bits_per_pixel;
    if (bitsPerPixel != 32 || (image->depth != 24 && image->depth != 32)
        || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        throw WindowSystemError("GetImage", "unsupported pixel format (depth " + std::to_string(int(image->depth)) + ")");
    const int width = int(frame.width());
    const int height = int(frame.height());
    if (xcb_get_image_data_length(image.get()) < width * height * 4)
        throw WindowSystemError("GetImage", "short image data");
    // 32-bit little-endian pixels are BGRX in memory, which is QImage's RGB32.
    // The image keeps the reply's buffer instead of copying a whole screen.
    xcb_get_image_reply_t* reply = image.release();
    QImage picture(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32,
        [](void* buffer) { std::free(buffer); }, reply);
    if (picture.isNull()) {
        std::free(reply);
        throw WindowSystemError("GetImage", "cannot hold a screenshot of this size");
    }
    return picture;
}

} // namespace

xcb::Connection xcb::connect(const std::string& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (const int error = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw WindowSystemError("connect", "cannot open the X display (xcb error " + std::to_string(error) + ")");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        throw WindowSystemError("connect", "the X display has no screen " + std::to_string(screenNumber));
    }
    return {connection, it.data};
}

std::unique_ptr<WindowSystem> openX11WindowSystem(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    try {
        return std::make_unique<X11WindowSystem>(opened.connection, opened.screen);
    } catch (const WindowSystemError&) {
        // A constructor that throws never reaches the destructor that would
        // close the connection.
        xcb_disconnect(opened.connection);
        throw;
    }
}

} // namespace pellowmar
