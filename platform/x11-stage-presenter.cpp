#include "platform/x11-stage-presenter.h"

#include "platform/painted-shape.h"
#include "platform/xcb-compositing-selection.h"
#include "platform/xcb-replies.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QLoggingCategory>
#include <QRegion>
#include <QSocketNotifier>
#include <QSysInfo>

#include <xcb/shape.h>
#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pellowmar {
namespace {

Q_LOGGING_CATEGORY(stageWindowLog, "pellowmar.stage.window")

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

// What the server offers for making the window see-through without a
// compositing manager, and for following the managers that come and go.
struct Shaping {
    // The Shape extension is there: without it the window stays as it is.
    bool available = false;
    // The event number of XFixes' selection news, 0 without XFixes: the
    // manager found at the start is then the one assumed for good.
    std::uint8_t selectionNotify = 0;
    // A compositing manager owns the screen's manager selection.
    bool compositing = false;
};

class X11StagePresenter final : public StageWindowPresenter {
public:
    X11StagePresenter(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth, std::uint8_t completion,
        bool sharedMemory, Shaping shaping, int refusedFrom)
        : connection_(connection)
        , window_(window)
        , depth_(depth)
        , completion_(completion)
        , sharedMemory_(sharedMemory)
        , shaping_(shaping)
        , refusedFrom_(refusedFrom)
        , context_(xcb_generate_id(connection))
    {
        // Exposure events are for copies between drawables; a put needs none.
        const std::uint32_t values[] = {0};
        xcb_create_gc(connection_, context_, window_, XCB_GC_GRAPHICS_EXPOSURES, values);
        // News of the manager selection arrives while no picture is being
        // presented, too: a stage at rest or paused must switch all the same.
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            if (!takeEvents(Events::received))
                breaks();
        });
        if (shaping_.available && !shaping_.compositing) {
            // Cut to nothing at once: until its first picture, a window that
            // is not yet shown must not show as a black square either.
            shaped_ = true;
            sendShape();
        } else if (shaping_.available) {
            // Whole, for the manager to blend: a way before this one may
            // have left the window cut, a failed one to nothing at all.
            xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0, XCB_NONE);
        }
        xcb_flush(connection_);
    }

    ~X11StagePresenter() override
    {
        notifier_.reset();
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
        QRect area = requested & picture.rect();
        if (area.isEmpty())
            return true;
        if (refusedFrom_ > 0 && ++presented_ >= refusedFrom_) {
            // A graphics context that does not exist: the server refuses it
            // as it refuses a put to a window gone.
            xcb_free_gc(connection_, xcb_generate_id(connection_));
        }
        if (!takeEvents(Events::queued))
            return breaks();
        if (shaping_.available)
            area = followShape(picture, area);
        // The area is packed row after row into a buffer; an area larger than
        // a buffer (a whole window at scale 2, after an exposure) goes in
        // bands.
        const std::size_t rowBytes = std::size_t(area.width()) * 4;
        const int bandRows = std::max(1, int(bandBytes() / rowBytes));
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
            const int rows = std::min(bandRows, area.bottom() + 1 - top);
            if (!putBand(picture, QRect(area.left(), top, area.width(), rows)))
                return breaks();
        }
        if (xcb_flush(connection_) <= 0)
            return breaks();
        return true;
    }

    // Without the cut, the window's transparent pixels would show black over
    // what lies below.
    bool backingStoreShowsThrough() const override { return !shaped_; }

private:
    bool breaks()
    {
        broken_ = true;
        // A connection that ended stays readable for ever.
        if (notifier_)
            notifier_->setEnabled(false);
        // The window's backing store knows nothing of the cut, and the
        // window is hidden rather than drawn through it. Until then, and
        // should it be shown again before a new route works, it is cut to
        // nothing where the server still listens: the last frame's outline
        // would show old pixels, and no cut at all a black box.
        if (shaped_ && xcb_connection_has_error(connection_) == 0) {
            shape_ = QRegion();
            sendShape();
            xcb_flush(connection_);
        }
        return false;
    }

    // Brings the window's cut up to date with `area` of the picture before
    // its pixels go: a pixel that becomes painted is then drawn inside the
    // window, not clipped away. Returns the area whose pixels must go, which
    // is the whole picture when the window has just changed how it is
    // see-through.
    QRect followShape(const QImage& picture, QRect area)
    {
        if (shaping_.compositing) {
            if (shaped_) {
                // The manager blends the whole window again, so all of it must
                // hold the picture, alpha included.
                xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0, XCB_NONE);
                shaped_ = false;
                area = picture.rect();
            }
            return area;
        }
        if (!shaped_ || wholeNext_) {
            shaped_ = true;
            wholeNext_ = false;
            shape_ = QRegion();
            area = picture.rect();
        }
        QRegion next = shape_.subtracted(area).united(paintedRegion(picture, area));
        // A performer standing still, or moving within what it painted
        // before, changes nothing of the cut: nothing is sent.
        if (next != shape_ || area == picture.rect()) {
            shape_ = std::move(next);
            sendShape();
        }
        return area;
    }

    void sendShape()
    {
        rectangles_.clear();
        for (const QRect& r : shape_)
            rectangles_.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                std::uint16_t(r.height())});
        // A picture of scattered specks could need more rectangles than one
        // request holds; its bounds then stand for it, a frame with a black
        // box rather than none.
        const std::size_t words = 4 + rectangles_.size() * 2;
        if (words > xcb_get_maximum_request_length(connection_)) {
            const QRect bounds = shape_.boundingRect();
            rectangles_.assign(1, {std::int16_t(bounds.x()), std::int16_t(bounds.y()), std::uint16_t(bounds.width()),
                                      std::uint16_t(bounds.height())});
        }
        // The region's rectangles come in bands from the top, left to right
        // within one, which the server then takes without sorting.
        xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED, window_,
            0, 0, std::uint32_t(rectangles_.size()), rectangles_.data());
    }

    // The manager came or went: the switch happens when the whole picture is
    // presented again, asked for once the event loop is back. A window cut
    // to nothing shows nothing until then rather than a black square.
    void compositingChanged(bool compositing)
    {
        if (compositing == shaping_.compositing)
            return;
        shaping_.compositing = compositing;
        if (!shaping_.available)
            return;
        qCInfo(stageWindowLog) << (compositing
                ? "a compositing manager started: the stage window is blended over the desktop"
                : "the compositing manager stopped: the stage window is cut to what the performer paints");
        QMetaObject::invokeMethod(
            notifier_.get(),
            [this] {
                if (broken_ || shaping_.compositing == !shaped_)
                    return;
                if (!shaping_.compositing && !shaped_) {
                    shaped_ = true;
                    shape_ = QRegion();
                    sendShape();
                    xcb_flush(connection_);
                }
                wholeNext_ = true;
                requestWholePicture();
            },
            Qt::QueuedConnection);
    }

    std::size_t bandBytes() const
    {
        if (sharedMemory_)
            return bufferBytes;
        // A put with its pixels in the request: as large as a request may be.
        return std::min<std::size_t>(bufferBytes, std::size_t(xcb_get_maximum_request_length(connection_)) * 4 - 32);
    }

    // Copies `band` of the picture, as the window shows it, to `to`.
    void pack(const QImage& picture, const QRect& band, std::uint8_t* to) const
    {
        const std::size_t rowBytes = std::size_t(band.width()) * 4;
        for (int row = 0; row < band.height(); ++row) {
            const auto* from = picture.constScanLine(band.top() + row) + std::size_t(band.left()) * 4;
            std::uint8_t* into = to + std::size_t(row) * rowBytes;
            if (shaped_)
                copyAsShaped(reinterpret_cast<const std::uint32_t*>(from), reinterpret_cast<std::uint32_t*>(into),
                    band.width());
            else
                std::memcpy(into, from, rowBytes);
        }
    }

    bool putBand(const QImage& picture, const QRect& band)
    {
        const auto width = std::uint16_t(band.width());
        const auto height = std::uint16_t(band.height());
        if (sharedMemory_) {
            if (SharedBuffer* buffer = freeBuffer()) {
                pack(picture, band, buffer->data);
                // With send_event the server says when it has read the
                // buffer: no answer is awaited here.
                xcb_shm_put_image(connection_, window_, context_, width, height, 0, 0, width, height,
                    std::int16_t(band.x()), std::int16_t(band.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 1,
                    buffer->segment, 0);
                buffer->inUse = true;
                next_ = 1 - next_;
                return true;
            }
            if (xcb_connection_has_error(connection_))
                return false;
            // The server has the extension but shares no memory with this
            // process: the pixels go in the requests from now on.
            qCInfo(stageWindowLog) << "the X server shares no memory with the app: pictures go over the connection";
            sharedMemory_ = false;
        }
        staging_.resize(std::size_t(band.width()) * std::size_t(band.height()) * 4);
        pack(picture, band, staging_.data());
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, context_, width, height, std::int16_t(band.x()),
            std::int16_t(band.y()), 0, depth_, std::uint32_t(staging_.size()), staging_.data());
        return true;
    }

    // The buffer to fill next. Two in turn: at 24 frames a second the server
    // has read the older one long before it comes round again, and a flush
    // usually reads its completion on the way, so this rarely even reads the
    // socket; a server that falls behind is waited for rather than written
    // under. None when the route broke or no memory could be shared.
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

    // Takes the server's events: completions free their buffers, selection
    // news tells of compositing managers; an error means a request was
    // refused (the window went away, the segment could not be read) and this
    // route is given up. False when the route is broken.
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
            } else if (const auto compositing = xcb::compositingNews(*event, shaping_.selectionNotify)) {
                compositingChanged(*compositing);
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
    bool sharedMemory_;
    Shaping shaping_;
    // Tests' failing route: from this picture on (counted from 1) the server
    // is sent a request it refuses; 0 for never.
    int refusedFrom_;
    int presented_ = 0;
    xcb_gcontext_t context_;
    std::array<SharedBuffer, 2> buffers_;
    int next_ = 0;
    bool broken_ = false;
    // Pixels for a put without shared memory.
    std::vector<std::uint8_t> staging_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The window is cut to `shape_`, the painted pixels of the pictures
    // presented since it was last cut whole.
    bool shaped_ = false;
    bool wholeNext_ = true;
    QRegion shape_;
    std::vector<xcb_rectangle_t> rectangles_;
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

// A window of 32 bits is drawn off screen by the X server (Composite redirects
// it where no compositing manager does), which puts back from there whatever
// another window uncovers; and a cut that grows shows pixels drawn already.
// The window's exposure news would only wake the app to draw what is there,
// every frame of a cut window, so Qt's own connection stops asking for it. Qt
// learns that the window is shown from its mapping.
void stopExposureNews(xcb_window_t window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t* qt = x11->connection();
    const auto attributes = xcb::takeIfPresent<xcb_get_window_attributes_reply_t>(
        qt, xcb_get_window_attributes_reply, xcb_get_window_attributes(qt, window));
    if (!attributes)
        return;
    const std::uint32_t mask = attributes->your_event_mask & ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
    xcb_change_window_attributes(qt, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(qt);
}

// What the server offers for shaping the window, and whether a compositing
// manager runs on the screen now; the selection's news is asked for.
Shaping findShaping(xcb_connection_t* connection, const xcb_screen_t* screen, int screenNumber)
{
    Shaping shaping;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    shaping.available = shape && shape->present;
    const xcb::CompositingSelection selection = xcb::watchCompositingSelection(connection, screen, screenNumber);
    shaping.compositing = selection.owned;
    shaping.selectionNotify = selection.notifyEvent;
    if (!shaping.available) {
        qCInfo(stageWindowLog) << "the X server has no Shape extension: the stage window is see-through only while a"
                                  " compositing manager runs";
        return shaping;
    }
    if (shaping.selectionNotify == 0) {
        qCInfo(stageWindowLog) << "the X server has no XFixes extension: a compositing manager that starts or stops"
                                  " later is not followed";
    }
    qCInfo(stageWindowLog) << (shaping.compositing
            ? "a compositing manager runs: the stage window is blended over the desktop"
            : "no compositing manager runs: the stage window is cut to what the performer paints");
    return shaping;
}

} // namespace

namespace {

std::unique_ptr<StageWindowPresenter> openPresenter(std::uintptr_t window, const std::string& displayName, int refusedFrom)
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
    const auto version = shm && shm->present
        ? xcb::takeIfPresent<xcb_shm_query_version_reply_t>(
            connection, xcb_shm_query_version_reply, xcb_shm_query_version(connection))
        : nullptr;
    const auto geometry = xcb::takeIfPresent<xcb_get_geometry_reply_t>(
        connection, xcb_get_geometry_reply, xcb_get_geometry(connection, id));
    if (!geometry || !hasPictureLayout(connection, opened.screen, id, geometry->depth)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const Shaping shaping = findShaping(connection, opened.screen, opened.screenNumber);
    if (geometry->depth == 32)
        stopExposureNews(id);
    return std::make_unique<X11StagePresenter>(connection, id, geometry->depth,
        version ? std::uint8_t(shm->first_event + XCB_SHM_COMPLETION) : 0, version != nullptr, shaping, refusedFrom);
}

} // namespace

std::unique_ptr<StageWindowPresenter> openX11StagePresenter(std::uintptr_t window, const std::string& displayName)
{
    return openPresenter(window, displayName, 0);
}

std::unique_ptr<StageWindowPresenter> openRefusedX11StagePresenter(
    std::uintptr_t window, int refusedFrom, const std::string& displayName)
{
    return openPresenter(window, displayName, std::max(1, refusedFrom));
}

} // namespace pellowmar
