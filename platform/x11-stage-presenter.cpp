#include "platform/x11-stage-presenter.h"

#include "platform/xcb-replies.h"

#include <QGuiApplication>
#include <QSysInfo>

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace pellowmar {
namespace {

// Enough for a performer's changed area at scale 2 in one piece, and small
// beside the window's pictures.
constexpr std::size_t bufferBytes = 512 * 1024;

// A shared memory segment the X server reads pictures from.
struct SharedBuffer {
    xcb_shm_seg_t segment = 0;
    std::uint8_t* data = nullptr;
    // Handed to the server, which has not said yet that it is done reading.
    bool inUse = false;
};

class X11StagePresenter final : public StageWindowPresenter {
public:
    X11StagePresenter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth, std::uint8_t completion)
        : connection_(connection)
        , window_(window)
        , depth_(depth)
        , completion_(completion)
        , context_(xcb_generate_id(connection))
    {
        // Exposure events are for copies between drawables; a put needs none.
        const std::uint32_t values[] = {0};
        xcb_create_gc(connection_, context_, window_, XCB_GC_GRAPHICS_EXPOSURES, values);
    }

    ~X11StagePresenter() override
    {
        for (SharedBuffer& buffer : buffers_)
            release(buffer);
        // The server frees the context and detaches what is left with the
        // connection.
        xcb_disconnect(connection_);
    }

    bool present(const QImage& picture, const QRect& requested) override
    {
        if (broken_ || picture.format() != QImage::Format_ARGB32_Premultiplied)
            return false;
        const QRect area = requested & picture.rect();
        if (area.isEmpty())
            return true;
        if (!takeEvents(Events::queued))
            return breaks();
        // The area is packed row after row into a buffer; an area larger than
        // a buffer (a whole window at scale 2, after an exposure) goes in
        // bands.
        const std::size_t rowBytes = std::size_t(area.width()) * 4;
        const int bandRows = std::max(1, int(bufferBytes / rowBytes));
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
            const int rows = std::min(bandRows, area.bottom() + 1 - top);
            SharedBuffer* buffer = freeBuffer();
            if (!buffer)
                return breaks();
            for (int row = 0; row < rows; ++row)
                std::memcpy(buffer->data + std::size_t(row) * rowBytes,
                    picture.constScanLine(top + row) + std::size_t(area.x()) * 4, rowBytes);
            // With send_event the server says when it has read the buffer: no
            // answer is awaited here.
            xcb_shm_put_image(connection_, window_, context_, std::uint16_t(area.width()), std::uint16_t(rows), 0, 0,
                std::uint16_t(area.width()), std::uint16_t(rows), std::int16_t(area.x()), std::int16_t(top), depth_,
                XCB_IMAGE_FORMAT_Z_PIXMAP, 1, buffer->segment, 0);
            buffer->inUse = true;
            next_ = 1 - next_;
        }
        if (xcb_flush(connection_) <= 0)
            return breaks();
        return true;
    }

private:
    bool breaks()
    {
        broken_ = true;
        return false;
    }

    // The buffer to fill next. Two in turn: at 24 frames a second the server
    // has read the older one long before it comes round again, and a flush
    // usually reads its completion on the way, so this rarely even reads the
    // socket; a server that falls behind is waited for rather than written
    // under. None when the route broke.
    SharedBuffer* freeBuffer()
    {
        for (Events events = Events::received;; events = Events::waitedFor) {
            for (int i = 0; i < 2; ++i) {
                SharedBuffer& buffer = buffers_[std::size_t((next_ + i) % 2)];
                if (!buffer.inUse) {
                    next_ = (next_ + i) % 2;
                    if (!buffer.data && !allocate(buffer))
                        return nullptr;
                    return &buffer;
                }
            }
            // The server can only finish what it has been sent.
            if (events == Events::waitedFor && xcb_flush(connection_) <= 0)
                return nullptr;
            if (!takeEvents(events))
                return nullptr;
        }
    }

    enum class Events {
        queued,    // those the connection has read already
        received,  // and those waiting in the socket
        waitedFor, // and at least one, waiting for it
    };

    // Takes the server's events: completions free their buffers; an error
    // means a request was refused (the window went away, the segment could
    // not be read) and this route is given up. False when the route is
    // broken.
    bool takeEvents(Events events)
    {
        const auto next = [&](bool first) {
            if (events == Events::queued)
                return xcb_poll_for_queued_event(connection_);
            return first && events == Events::waitedFor ? xcb_wait_for_event(connection_)
                                                        : xcb_poll_for_event(connection_);
        };
        for (xcb_generic_event_t* raw = next(true); raw; raw = next(false)) {
            const xcb::Reply<xcb_generic_event_t> event(raw);
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == 0)
                return false;
            if (type == completion_) {
                const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event.get());
                for (SharedBuffer& buffer : buffers_)
                    if (buffer.segment == done->shmseg)
                        buffer.inUse = false;
            }
        }
        return xcb_connection_has_error(connection_) == 0;
    }

    bool allocate(SharedBuffer& buffer)
    {
        const int id = shmget(IPC_PRIVATE, bufferBytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* data = shmat(id, nullptr, 0);
        if (data == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(connection_);
        // Once per buffer: the only answer this route ever waits for.
        const xcb::Reply<xcb_generic_error_t> refused(
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, std::uint32_t(id), 1)));
        // Marked for removal at once: the segment then lives exactly as long
        // as this process and the server keep it attached, and goes with
        // them, a crash included.
        shmctl(id, IPC_RMID, nullptr);
        if (refused) {
            shmdt(data);
            return false;
        }
        buffer = {segment, static_cast<std::uint8_t*>(data), false};
        return true;
    }

    // The server detaches after any put already sent from the buffer.
    void release(SharedBuffer& buffer)
    {
        if (!buffer.data)
            return;
        xcb_shm_detach(connection_, buffer.segment);
        shmdt(buffer.data);
        buffer = {};
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::uint8_t depth_;
    std::uint8_t completion_;
    xcb_gcontext_t context_;
    std::array<SharedBuffer, 2> buffers_;
    int next_ = 0;
    bool broken_ = false;
};

// The visual of the window, when its pixels are 32-bit words of 8-bit red,
// green and blue from the high byte down, which is how the pictures' words
// are laid out.
bool hasPictureLayout(xcb_connection_t* connection, const xcb_screen_t* screen, xcb_window_t window, std::uint8_t depth)
{
    if (depth != 24 && depth != 32)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The words are read in the server's byte order, and the pictures hold
    // them in this machine's.
    const bool serverLittle = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (serverLittle != (QSysInfo::ByteOrder == QSysInfo::LittleEndian))
        return false;
    bool wordPixels = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            wordPixels = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    if (!wordPixels)
        return false;
    const auto attributes = xcb::takeIfPresent<xcb_get_window_attributes_reply_t>(
        connection, xcb_get_window_attributes_reply, xcb_get_window_attributes(connection, window));
    if (!attributes)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == attributes->visual)
                return d.data->depth == depth && v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00
                    && v.data->blue_mask == 0xff;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<StageWindowPresenter> openX11StagePresenter(std::uintptr_t window, const std::string& displayName)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    xcb::Connection opened;
    try {
        opened = xcb::connect(displayName);
    } catch (const WindowSystemError&) {
        return nullptr;
    }
    xcb_connection_t* connection = opened.connection;
    const auto id = xcb_window_t(window);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    const auto version = xcb::takeIfPresent<xcb_shm_query_version_reply_t>(
        connection, xcb_shm_query_version_reply, xcb_shm_query_version(connection));
    const auto geometry = xcb::takeIfPresent<xcb_get_geometry_reply_t>(
        connection, xcb_get_geometry_reply, xcb_get_geometry(connection, id));
    if (!shm || !shm->present || !version || !geometry
        || !hasPictureLayout(connection, opened.screen, id, geometry->depth)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11StagePresenter>(
        connection, id, geometry->depth, std::uint8_t(shm->first_event + XCB_SHM_COMPLETION));
}

} // namespace pellowmar
