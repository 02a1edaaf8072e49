#include "stage/stage-view-window.h"

#include <QExposeEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>

#include <cmath>

namespace pellowmar {

StageViewWindow::StageViewWindow(std::shared_ptr<StagePlayer> player, StageView::Options options)
{
    setSurfaceType(QSurface::RasterSurface);
    // The window manager would frame a managed window, and the frame would take
    // the clicks that the input-transparent window lets through, so the window
    // manager is bypassed; the stage is placed exactly where it is told anyway.
    // It still declares that it lives below normal windows, so that the widget
    // search does not count it as a window covering the widgets under it.
    setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::Tool
        | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnBottomHint);
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setTitle(QString::fromUtf8(StageView::accessibilityLabel.data(), int(StageView::accessibilityLabel.size())));
    // Re-armed at each call rather than repeating: a repeating timer catches
    // up after a late call with an early one, which the view's throttle would
    // then drop, and the stage would stutter.
    link_.setTimerType(Qt::PreciseTimer);
    link_.setSingleShot(true);
    link_.setInterval(linkInterval());
    QObject::connect(&link_, &QTimer::timeout, this, [this] {
        link_.start();
        view_->tick();
    });
    // Exposed parts still waiting when no picture came to take them along.
    exposedLater_.setSingleShot(true);
    QObject::connect(&exposedLater_, &QTimer::timeout, this, [this] {
        const QRect area = exposed_.boundingRect();
        exposed_ = QRegion();
        if (isExposed())
            repaint(area);
    });
    view_ = StageView::create(std::move(player), *this, std::move(options));
}

StageViewWindow::~StageViewWindow()
{
    link_.stop();
    exposedLater_.stop();
    view_.reset(); // before the host it refers to goes
}

Size StageViewWindow::bounds() const { return {double(width()), double(height())}; }

double StageViewWindow::devicePixelRatio() const { return QWindow::devicePixelRatio(); }

bool StageViewWindow::isShownOnScreen() const { return isVisible() && isExposed(); }

void StageViewWindow::setDisplayLinkRunning(bool running)
{
    if (running)
        link_.start();
    else
        link_.stop();
}

void StageViewWindow::present(const QImage& picture, const QRectF& changed)
{
    picture_ = picture;
    // Only the changed area is repainted and sent to the X server: a mostly
    // empty stage in a large window costs little per frame. It is painted
    // now rather than on an update request, which would wait for a timer of
    // its own and another turn of the event loop, every frame.
    QRect area = changed.isEmpty() ? QRect() : changed.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!exposed_.isEmpty()) {
        area |= exposed_.boundingRect();
        exposed_ = QRegion();
        exposedLater_.stop();
    }
    if (!area.isEmpty() && isExposed())
        repaint(area);
}

void StageViewWindow::setPresenterFactory(StageWindowPresenterFactory factory)
{
    presenterFactory_ = std::move(factory);
    presenter_.reset();
    presenterAsked_ = false;
    // Opened before the window is shown where it already exists: the
    // presenter may have to make it see-through before it is first mapped.
    if (handle())
        openPresenter();
}

void StageViewWindow::openPresenter()
{
    if (presenterAsked_ || !presenterFactory_ || !handle())
        return;
    presenterAsked_ = true;
    presenter_ = presenterFactory_(std::uintptr_t(winId()));
    if (presenter_) {
        presenter_->setWholePictureRequest([this] {
            if (isExposed())
                repaint(QRect(QPoint(0, 0), size()));
        });
    }
}

bool StageViewWindow::presentDirectly(const QRect& area)
{
    openPresenter();
    if (!presenter_)
        return false;
    // Only a picture that covers the whole window goes this way: the rest of
    // the window would otherwise keep whatever it held. That is every picture
    // but one from before a resize, which the view replaces at once.
    const double ratio = picture_.devicePixelRatio();
    const QRect pixels(QPoint(0, 0), picture_.size());
    if (picture_.format() != QImage::Format_ARGB32_Premultiplied
        || pixels.width() < int(std::ceil(width() * ratio)) || pixels.height() < int(std::ceil(height() * ratio)))
        return false;
    const QRect changed = QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio)
                              .toAlignedRect()
        & pixels;
    if (changed.isEmpty() || presenter_->present(picture_, changed))
        return true;
    // The route broke (the display went away, or refused a request).
    const bool showsThrough = presenter_->backingStoreShowsThrough();
    presenter_.reset();
    if (!showsThrough) {
        // The backing store would cover what lies below with a black box:
        // the window is hidden instead, and the view stops drawing. Shown
        // again, it asks for a new presenter.
        presenterAsked_ = false;
        hide();
        if (hiddenAfterFailure_)
            hiddenAfterFailure_();
        return true;
    }
    // The backing store takes over, starting from a whole picture.
    repaint(QRect(QPoint(0, 0), size()));
    return true;
}

void StageViewWindow::repaint(const QRect& area)
{
    // A hidden window draws nothing, and opens no presenter until shown.
    if (!isVisible())
        return;
    const QRect window(QPoint(0, 0), size());
    const QRect repainted = area & window;
    if (repainted.isEmpty())
        return;
    if (presentDirectly(repainted))
        return;
    if (store_.size() != size())
        store_.resize(size());
    store_.beginPaint(repainted);
    {
        QPainter painter(store_.paintDevice());
        // The picture replaces the window's pixels, transparency included.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect pictureArea(QPoint(0, 0), picture_.deviceIndependentSize().toSize());
        if (!pictureArea.contains(repainted))
            painter.fillRect(repainted, Qt::transparent);
        const QRect drawn = repainted & pictureArea;
        if (!drawn.isEmpty()) {
            const double ratio = picture_.devicePixelRatio();
            const QRectF source(drawn.x() * ratio, drawn.y() * ratio, drawn.width() * ratio, drawn.height() * ratio);
            painter.drawImage(QRectF(drawn), picture_, source);
        }
    }
    store_.endPaint();
    store_.flush(repainted);
}

bool StageViewWindow::event(QEvent* event)
{
    // A presenter belongs to one native window; a new one gets its own, from
    // the moment it exists.
    if (event->type() == QEvent::PlatformSurface) {
        const auto surfaceEvent = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (surfaceEvent == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            presenter_.reset();
            presenterAsked_ = false;
        } else if (surfaceEvent == QPlatformSurfaceEvent::SurfaceCreated) {
            const bool handled = QWindow::event(event);
            openPresenter();
            return handled;
        }
    }
    return QWindow::event(event);
}

void StageViewWindow::exposeEvent(QExposeEvent* event)
{
    QWindow::exposeEvent(event);
    // What the window system lost is drawn again from the last picture at
    // once; the view then brings the picture up to date.
    if (isExposed())
        repaint(QRect(QPoint(0, 0), size()));
    if (view_)
        view_->refreshDisplayLink();
}

void StageViewWindow::paintEvent(QPaintEvent* event)
{
    // Part of a shown window came to light again: that part only is drawn
    // again, not the whole picture, which at scale 2 is megabytes, and with
    // the next picture rather than at once. A window cut to the performer is
    // exposed wherever its cut grew, every frame, in slivers along the
    // performer's edge that the frame had drawn already; drawn at once, each
    // would be a put of its own, several times a frame.
    exposed_ += event->region();
    if (!exposedLater_.isActive())
        exposedLater_.start(view_ && view_->isLinkRunning() ? linkInterval() : std::chrono::milliseconds(0));
    event->accept();
}

void StageViewWindow::resizeEvent(QResizeEvent* event)
{
    QWindow::resizeEvent(event);
    // The backing store is sized when it is painted: while a presenter puts
    // the pictures on screen it holds no pixels at all.
    if (view_)
        view_->refreshDisplayLink();
}

} // namespace pellowmar
