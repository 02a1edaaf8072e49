#include "platform/x11-window-system.h"

#include "platform/display-scale.h"
#include "platform/x11-compositing-manager.h"
#include "platform/x11-redraw-wait.h"
#include "platform/xcb-replies.h"

#include <QImage>
#include <QPainter>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>

namespace pellowmar {
namespace {

using xcb::Reply;
using xcb::take;
using xcb::takeIfPresent;

// Without a compositor, how long a capture waits for the widgets to draw
// themselves again after they were uncovered; a program that hangs costs no
// more than this.
constexpr std::chrono::milliseconds redrawTimeout {1000};

class X11WindowSystem : public WindowSystem {
public:
    X11WindowSystem(const xcb::Connection& opened, std::string displayName)
        : connection_(opened.connection)
        , screen_(opened.screen)
        , displayName_(std::move(displayName))
    {
        const char* names[] = {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_PID", "WM_CLASS",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_STATE", "_NET_WM_STATE_BELOW",
            "_NET_WM_WINDOW_OPACITY", "_NET_FRAME_EXTENTS", "RESOURCE_MANAGER"};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (std::size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(names[i])), names[i]);
        for (std::size_t i = 0; i < std::size(names); ++i)
            atoms_[i] = take<xcb_intern_atom_reply_t>(connection_, xcb_intern_atom_reply, cookies[i], "InternAtom")->atom;
        // A compositor owns this selection while it runs (one per screen).
        const std::string compositor = compositingManagerSelection(opened.screenNumber);
        compositorSelection_ = take<xcb_intern_atom_reply_t>(connection_, xcb_intern_atom_reply,
            xcb_intern_atom(connection_, 0, std::uint16_t(compositor.size()), compositor.data()), "InternAtom")
                                   ->atom;
        // Qt reads the session's scale setting once, when a program starts, and
        // keeps it: so do we, or a setting changed while the programs run would
        // make us count points that neither this app nor the widget host uses.
        if (auto reply = takeIfPresent<xcb_get_property_reply_t>(connection_, xcb_get_property_reply,
                askProperty(screen_->root, atoms_[resourceManager], XCB_ATOM_STRING, 1 << 20));
            reply && reply->format == 8) {
            const std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                std::size_t(xcb_get_property_value_length(reply.get())));
            sessionDpi_ = xResourceValue(text, "Xft.dpi");
        }
        // The server's RandR version never changes while we are connected.
        const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
        if (randr && randr->present) {
            auto version = takeIfPresent<xcb_randr_query_version_reply_t>(connection_, xcb_randr_query_version_reply,
                xcb_randr_query_version(connection_, 1, 5));
            randrMonitors_ = version && (version->major_version > 1 || version->minor_version >= 5);
        }
    }
    ~X11WindowSystem() override { xcb_disconnect(connection_); }

    std::vector<WindowInfo> windows() const override;
    std::vector<DisplayInfo> displays() const override;
    QImage capture(const DisplayInfo& display) const override;
    QImage captureDrawn(const DisplayInfo& display, const std::vector<std::uint32_t>& windows,
        const CancellationToken& cancellation) const override;
    void setHostScales(std::map<std::string, double> byDisplay) override
    {
        const std::lock_guard guard(scalesLock_);
        hostScales_ = std::move(byDisplay);
    }
    Rect toOwnPoints(const Rect& area) const override;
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

    // A display as the window server has it: its area in pixels, how many of
    // them make a point of the window list (the widget host's, where it said),
    // and how many make one of this process's own points.
    struct Monitor {
        std::uint32_t id = 0;
        Rect pixels;
        double scale = 1;
        double ownScale = 1;
    };
    // The questions about the displays, sent together with others.
    struct MonitorQuestions {
        std::optional<xcb_randr_get_monitors_cookie_t> monitors;
    };
    // The questions about one listed window: the managed client and the
    // top-level window (its frame, or the client itself) that holds it.
    struct WindowQuestions {
        xcb_window_t client = 0;
        xcb_window_t topLevel = 0;
        xcb_get_property_cookie_t extents {}, pid {}, wmClass {}, types {}, states {}, opacity {}, frameOpacity {};
        xcb_get_geometry_cookie_t geometry {}, frameGeometry {};
        xcb_translate_coordinates_cookie_t origin {}, frameOrigin {};
    };

    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
        std::uint32_t length = 4096) const;
    std::vector<std::uint32_t> listProperty(xcb_get_property_cookie_t cookie, xcb_atom_t type) const;
    WindowQuestions askAbout(xcb_window_t client, xcb_window_t topLevel) const;
    WindowInfo describe(const WindowQuestions& questions, const std::vector<Monitor>& monitors) const;
    MonitorQuestions askMonitors() const;
    std::vector<Monitor> monitors(const MonitorQuestions& questions) const;
    std::vector<Monitor> monitors() const { return monitors(askMonitors()); }
    Monitor monitor(std::uint32_t id, const Rect& pixels, const DisplayScaleSettings& settings, const std::string& name,
        std::size_t index) const;
    bool compositing() const;
    // Paints each window's own pixels over its place in the display's
    // screenshot; a window that cannot be read keeps what the screen shows.
    void paintOwnPixels(QImage& screenshot, const DisplayInfo& display, const std::vector<std::uint32_t>& windows) const;

    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
    std::string displayName_;
    xcb_atom_t atoms_[atomCount] {};
    xcb_atom_t compositorSelection_ = XCB_ATOM_NONE;
    bool randrMonitors_ = false;
    std::optional<std::string> sessionDpi_;
    mutable std::mutex scalesLock_;
    std::map<std::string, double> hostScales_;
};

// Points are laid out per display as Qt lays them out: a display keeps its
// top-left corner where the window server has it, and from there every point
// spans `scale` pixels.
Rect toPoints(const Rect& pixels, const Rect& display, double scale)
{
    return Rect(display.x() + (pixels.x() - display.x()) / scale, display.y() + (pixels.y() - display.y()) / scale,
        pixels.width() / scale, pixels.height() / scale);
}

xcb_get_property_cookie_t X11WindowSystem::askProperty(
    xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t length) const
{
    return xcb_get_property(connection_, 0, window, property, type, 0, length);
}

std::vector<std::uint32_t> X11WindowSystem::listProperty(xcb_get_property_cookie_t cookie, xcb_atom_t type) const
{
    auto reply = takeIfPresent<xcb_get_property_reply_t>(connection_, xcb_get_property_reply, cookie);
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

X11WindowSystem::WindowQuestions X11WindowSystem::askAbout(xcb_window_t client, xcb_window_t topLevel) const
{
    WindowQuestions ask;
    ask.client = client;
    ask.topLevel = topLevel;
    ask.extents = askProperty(client, atoms_[frameExtents], XCB_ATOM_CARDINAL);
    ask.pid = askProperty(client, atoms_[wmPid], XCB_ATOM_CARDINAL);
    ask.wmClass = askProperty(client, atoms_[wmClass], XCB_ATOM_STRING, 1024);
    ask.types = askProperty(client, atoms_[windowType], XCB_ATOM_ATOM);
    ask.states = askProperty(client, atoms_[wmState], XCB_ATOM_ATOM);
    ask.opacity = askProperty(client, atoms_[opacity], XCB_ATOM_CARDINAL);
    // Which of the two places counts is known only from the extents, so both
    // are asked for now rather than after another wait for the server.
    ask.geometry = xcb_get_geometry(connection_, client);
    ask.origin = xcb_translate_coordinates(connection_, client, screen_->root, 0, 0);
    if (topLevel != client) {
        ask.frameOpacity = askProperty(topLevel, atoms_[opacity], XCB_ATOM_CARDINAL);
        ask.frameGeometry = xcb_get_geometry(connection_, topLevel);
        ask.frameOrigin = xcb_translate_coordinates(connection_, topLevel, screen_->root, 0, 0);
    }
    return ask;
}

WindowInfo X11WindowSystem::describe(const WindowQuestions& ask, const std::vector<Monitor>& monitors) const
{
    const bool framed = ask.topLevel != ask.client;
    // Every reply is taken, used or not: an untaken one stays queued for the
    // life of the connection.
    const auto extents = listProperty(ask.extents, XCB_ATOM_CARDINAL); // left, right, top, bottom
    auto geometry = takeIfPresent<xcb_get_geometry_reply_t>(connection_, xcb_get_geometry_reply, ask.geometry);
    auto origin = takeIfPresent<xcb_translate_coordinates_reply_t>(
        connection_, xcb_translate_coordinates_reply, ask.origin);
    if (framed) {
        auto frameGeometry = takeIfPresent<xcb_get_geometry_reply_t>(
            connection_, xcb_get_geometry_reply, ask.frameGeometry);
        auto frameOrigin = takeIfPresent<xcb_translate_coordinates_reply_t>(
            connection_, xcb_translate_coordinates_reply, ask.frameOrigin);
        // The client's place in pixels; for a window the window manager
        // framed, the frame's: the frame extents it announces around the
        // client, or else the frame window it put the client in.
        if (extents.size() != 4) {
            geometry = std::move(frameGeometry);
            origin = std::move(frameOrigin);
        }
    }

    WindowInfo info;
    info.windowID = ask.client;
    info.layer = normalWindowLayer;
    if (geometry && origin) {
        Rect pixels(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (extents.size() == 4)
            pixels = Rect(pixels.x() - extents[0], pixels.y() - extents[2], pixels.width() + extents[0] + extents[1],
                pixels.height() + extents[2] + extents[3]);
        // In the points of the display that holds the window's middle.
        const auto home = std::find_if(monitors.begin(), monitors.end(),
            [&](const Monitor& monitor) { return monitor.pixels.contains(pixels.centre()); });
        const Monitor& monitor = home != monitors.end() ? *home : monitors.front();
        info.bounds = toPoints(pixels, monitor.pixels, monitor.scale);
    }

    if (auto pid = listProperty(ask.pid, XCB_ATOM_CARDINAL); !pid.empty())
        info.ownerPID = std::int32_t(pid.front());
    auto wmClassReply = takeIfPresent<xcb_get_property_reply_t>(connection_, xcb_get_property_reply, ask.wmClass);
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
    const auto types = listProperty(ask.types, XCB_ATOM_ATOM);
    const auto states = listProperty(ask.states, XCB_ATOM_ATOM);
    if (std::count(types.begin(), types.end(), atoms_[typeDesktop]) || std::count(states.begin(), states.end(), atoms_[stateBelow]))
        info.layer = desktopWindowLayer;
    // Compositors read the opacity from the frame; window managers copy it
    // there from the client, so either may carry it.
    auto alpha = listProperty(ask.opacity, XCB_ATOM_CARDINAL);
    if (framed) {
        auto frameAlpha = listProperty(ask.frameOpacity, XCB_ATOM_CARDINAL);
        if (alpha.empty())
            alpha = std::move(frameAlpha);
    }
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
    // The list takes a few dozen questions per window. Each stage sends all of
    // its questions before it waits for the first answer, so the whole list
    // costs four waits for the server instead of one per question.

    // Stage 1: the managed clients, the top-level windows and the displays.
    // The real stacking comes from the root's children, which also holds
    // unmanaged (override-redirect) windows such as menus.
    const auto stackingCookie = askProperty(screen_->root, atoms_[clientListStacking], XCB_ATOM_WINDOW);
    const auto listCookie = askProperty(screen_->root, atoms_[clientList], XCB_ATOM_WINDOW);
    const auto treeCookie = xcb_query_tree(connection_, screen_->root);
    const MonitorQuestions monitorQuestions = askMonitors();
    auto stacking = listProperty(stackingCookie, XCB_ATOM_WINDOW);
    auto listed = listProperty(listCookie, XCB_ATOM_WINDOW);
    if (stacking.empty())
        stacking = std::move(listed);
    const std::unordered_set<xcb_window_t> clients(stacking.begin(), stacking.end());
    Reply<xcb_query_tree_reply_t> tree;
    try {
        tree = take<xcb_query_tree_reply_t>(connection_, xcb_query_tree_reply, treeCookie, "QueryTree");
    } catch (const WindowSystemError&) {
        if (monitorQuestions.monitors)
            xcb_discard_reply(connection_, monitorQuestions.monitors->sequence);
        throw;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const auto count = std::size_t(std::max(0, xcb_query_tree_children_length(tree.get())));

    // Stage 2: whether each is shown, and, for one that is not a client
    // itself, what it holds: window managers reparent clients into frames,
    // and the client is the frame's child (or grandchild) in the client list.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies(count);
    std::vector<std::optional<xcb_query_tree_cookie_t>> frameCookies(count);
    for (std::size_t i = 0; i < count; ++i) {
        attributeCookies[i] = xcb_get_window_attributes(connection_, children[i]);
        if (!clients.count(children[i]))
            frameCookies[i] = xcb_query_tree(connection_, children[i]);
    }
    std::vector<Monitor> screens;
    try {
        screens = monitors(monitorQuestions);
    } catch (const WindowSystemError&) {
        // The list is given up: its answers are dropped rather than left
        // queued on the connection for good.
        for (std::size_t i = 0; i < count; ++i) {
            xcb_discard_reply(connection_, attributeCookies[i].sequence);
            if (frameCookies[i])
                xcb_discard_reply(connection_, frameCookies[i]->sequence);
        }
        throw;
    }
    struct TopLevel {
        xcb_window_t window = 0;
        bool overrideRedirect = false;
        std::optional<xcb_window_t> client;
        std::vector<xcb_window_t> inside; // the frame's children, front first
        std::vector<xcb_query_tree_cookie_t> insideCookies;
    };
    std::vector<TopLevel> shown; // front to back
    for (std::size_t n = count; n-- > 0;) {
        auto attributes = takeIfPresent<xcb_get_window_attributes_reply_t>(
            connection_, xcb_get_window_attributes_reply, attributeCookies[n]);
        Reply<xcb_query_tree_reply_t> frame;
        if (frameCookies[n])
            frame = takeIfPresent<xcb_query_tree_reply_t>(connection_, xcb_query_tree_reply, *frameCookies[n]);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        TopLevel top {children[n], bool(attributes->override_redirect), std::nullopt, {}, {}};
        if (clients.count(children[n])) {
            top.client = children[n];
        } else if (frame) {
            const xcb_window_t* held = xcb_query_tree_children(frame.get());
            for (int i = xcb_query_tree_children_length(frame.get()) - 1; i >= 0; --i)
                top.inside.push_back(held[i]);
            for (xcb_window_t child : top.inside)
                if (clients.count(child)) {
                    top.client = child;
                    break;
                }
        }
        shown.push_back(std::move(top));
    }

    // Stage 3: a frame whose children are not clients may hold the client
    // one level further down.
    for (TopLevel& top : shown)
        if (!top.client)
            for (xcb_window_t child : top.inside)
                top.insideCookies.push_back(xcb_query_tree(connection_, child));
    for (TopLevel& top : shown)
        for (xcb_query_tree_cookie_t cookie : top.insideCookies) {
            auto inner = takeIfPresent<xcb_query_tree_reply_t>(connection_, xcb_query_tree_reply, cookie);
            if (!inner || top.client)
                continue;
            const xcb_window_t* held = xcb_query_tree_children(inner.get());
            for (int i = xcb_query_tree_children_length(inner.get()) - 1; i >= 0 && !top.client; --i)
                if (clients.count(held[i]))
                    top.client = held[i];
        }

    // Stage 4: what each listed window is.
    std::vector<WindowQuestions> questions;
    for (const TopLevel& top : shown) {
        if (top.client)
            questions.push_back(askAbout(*top.client, top.window));
        else if (top.overrideRedirect)
            questions.push_back(askAbout(top.window, top.window));
    }
    std::vector<WindowInfo> list;
    list.reserve(questions.size());
    for (const WindowQuestions& ask : questions)
        list.push_back(describe(ask, screens));
    return list;
}

X11WindowSystem::MonitorQuestions X11WindowSystem::askMonitors() const
{
    // Asked afresh every time: the displays may change while we run.
    MonitorQuestions ask;
    if (randrMonitors_)
        ask.monitors = xcb_randr_get_monitors(connection_, screen_->root, 1);
    return ask;
}

X11WindowSystem::Monitor X11WindowSystem::monitor(std::uint32_t id, const Rect& pixels,
    const DisplayScaleSettings& settings, const std::string& name, std::size_t index) const
{
    const double own = displayScale(settings, name, index);
    const std::lock_guard guard(scalesLock_);
    const auto host = hostScales_.find(name);
    return {id, pixels, host != hostScales_.end() ? host->second : own, own};
}

std::vector<X11WindowSystem::Monitor> X11WindowSystem::monitors(const MonitorQuestions& ask) const
{
    const auto settings = DisplayScaleSettings::fromEnvironment(sessionDpi_);
    std::vector<Monitor> list;
    if (ask.monitors) {
        auto monitors = take<xcb_randr_get_monitors_reply_t>(
            connection_, xcb_randr_get_monitors_reply, *ask.monitors, "RandR GetMonitors");
        std::vector<std::pair<xcb_randr_monitor_info_t, xcb_get_atom_name_cookie_t>> named;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it))
            named.emplace_back(*it.data, xcb_get_atom_name(connection_, it.data->name));
        for (const auto& [monitor, cookie] : named) {
            auto reply = takeIfPresent<xcb_get_atom_name_reply_t>(connection_, xcb_get_atom_name_reply, cookie);
            const std::string name = reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                                 std::size_t(xcb_get_atom_name_name_length(reply.get())))
                                           : std::string();
            list.push_back(this->monitor(
                monitor.name, Rect(monitor.x, monitor.y, monitor.width, monitor.height), settings, name, list.size()));
        }
    }
    if (list.empty())
        list.push_back(
            monitor(screen_->root, Rect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels), settings, "screen", 0));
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

Rect X11WindowSystem::toOwnPoints(const Rect& area) const
{
    // The display that holds the area's middle, as the window list has it.
    const std::vector<Monitor> list = monitors();
    const auto home = std::find_if(list.begin(), list.end(), [&](const Monitor& monitor) {
        return toPoints(monitor.pixels, monitor.pixels, monitor.scale).contains(area.centre());
    });
    if (home == list.end() || home->scale == home->ownScale)
        return area;
    // Both count from the display's corner, each in points of its own size.
    const double factor = home->scale / home->ownScale;
    const Point corner = home->pixels.origin;
    return Rect(corner.x + (area.x() - corner.x) * factor, corner.y + (area.y() - corner.y) * factor,
        area.width() * factor, area.height() * factor);
}

bool X11WindowSystem::compositing() const
{
    auto owner = takeIfPresent<xcb_get_selection_owner_reply_t>(
        connection_, xcb_get_selection_owner_reply, xcb_get_selection_owner(connection_, compositorSelection_));
    return owner && owner->owner != XCB_NONE;
}

QImage X11WindowSystem::captureDrawn(
    const DisplayInfo& display, const std::vector<std::uint32_t>& windows, const CancellationToken& cancellation) const
{
    // A compositor keeps every window's pixels, whatever lies over it. Without
    // one, the screen holds what covered a window until its program draws it
    // again, and that has to be waited for.
    if (!compositing()) {
        waitForRedraw(displayName_, windows, redrawTimeout, cancellation);
        return capture(display);
    }
    QImage screenshot = capture(display);
    paintOwnPixels(screenshot, display, windows);
    return screenshot;
}

void X11WindowSystem::paintOwnPixels(
    QImage& screenshot, const DisplayInfo& display, const std::vector<std::uint32_t>& windows) const
{
    struct Asked {
        xcb_window_t window;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Asked> asked;
    for (const std::uint32_t window : windows)
        asked.push_back({window, xcb_get_geometry(connection_, window),
            xcb_translate_coordinates(connection_, window, screen_->root, 0, 0)});
    // Back to front, so that where widgets overlap the front one shows, as on
    // the screen.
    QPainter painter(&screenshot);
    for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
        const Asked& ask = *it;
        auto geometry = takeIfPresent<xcb_get_geometry_reply_t>(connection_, xcb_get_geometry_reply, ask.geometry);
        auto origin = takeIfPresent<xcb_translate_coordinates_reply_t>(
            connection_, xcb_translate_coordinates_reply, ask.origin);
        if (!geometry || !origin || geometry->width == 0 || geometry->height == 0)
            continue;
        auto image = takeIfPresent<xcb_get_image_reply_t>(connection_, xcb_get_image_reply,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, ask.window, 0, 0, geometry->width, geometry->height,
                ~0u));
        if (!image || (image->depth != 24 && image->depth != 32)
            || xcb_get_image_data_length(image.get()) < int(geometry->width) * int(geometry->height) * 4)
            continue;
        // 32-bit pixels in the byte order checked by capture(); a window with
        // an alpha channel holds premultiplied colours.
        const QImage own(xcb_get_image_data(image.get()), geometry->width, geometry->height, geometry->width * 4,
            image->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        painter.drawImage(QPoint(int(origin->dst_x - display.frame.x()), int(origin->dst_y - display.frame.y())), own);
    }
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
    return {connection, it.data, screenNumber};
}

std::unique_ptr<WindowSystem> openX11WindowSystem(const std::string& displayName)
{
    const xcb::Connection opened = xcb::connect(displayName);
    try {
        return std::make_unique<X11WindowSystem>(opened, displayName);
    } catch (const WindowSystemError&) {
        // A constructor that throws never reaches the destructor that would
        // close the connection.
        xcb_disconnect(opened.connection);
        throw;
    }
}

} // namespace pellowmar
