#include "widget-host/widget-window.h"

#include "base/date.h"
#include "platform/kept-window-pixels.h"
#include "widget-host/freed-memory-soon.h"
#include "widget-host/window-identity.h"

#include <QDesktopServices>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <utility>

namespace pellowmar {

WidgetWindow::WidgetWindow(const WidgetExtension& extension, PlacedWidget widget, Callbacks callbacks)
    : extension_(extension)
    , widget_(std::move(widget))
    , callbacks_(std::move(callbacks))
    , backingStore_(this)
{
    setSurfaceType(QSurface::RasterSurface);
    // Frameless so that the window is exactly the tile the app reads back.
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    setTitle(QStringLiteral("pellowmar widget %1").arg(widget_.id));
    const int side = hostFamilySide(widget_.family);
    setMinimumSize(QSize(side, side));
    setMaximumSize(QSize(side, side));
    setGeometry(QRect(widget_.position, QSize(side, side)));
    // A widget that appears, as one added from the gallery does, leaves the
    // keyboard where it was.
    setProperty("_q_showWithoutActivating", true);
    create();
    markAsDesktopWidget(*this);
    // The stage lies over the widgets and, without a compositing manager,
    // changes its outline at every frame: each change would wake the host to
    // paint the widget under it again.
    keepPixelsWhileShown(*this);
    reloadTimeline();
}

void WidgetWindow::place(const PlacedWidget& widget)
{
    const bool reconfigured = !widget_.sameConfiguration(widget);
    widget_ = widget;
    setPosition(widget_.position);
    if (reconfigured)
        reloadTimeline();
}

void WidgetWindow::reloadTimeline()
{
    askTimeline();
    showCurrentEntry();
}

void WidgetWindow::askTimeline()
{
    const int side = hostFamilySide(widget_.family);
    const WidgetContext context {hostFamilyName(widget_.family), QSizeF(side, side), false};
    timeline_ = extension_.timeline(widget_.kind, widget_.configuration, context);
    if (!timeline_)
        timeline_ = WidgetTimeline {};
    if (timeline_->entries.isEmpty())
        if (auto entry = extension_.placeholder(widget_.kind, widget_.configuration, context))
            timeline_->entries.push_back(*entry);
}

void WidgetWindow::showCurrentEntry()
{
    // The entry whose date has come: the last one not in the future.
    const double now = Date::now().referenceSeconds();
    const WidgetEntry* current = nullptr;
    for (const WidgetEntry& entry : timeline_->entries)
        if (!current || entry.date <= now)
            current = &entry;
    if (!current) {
        entry_.reset();
        drawing_.cancel();
        drawingKey_.reset();
        shownKey_.reset();
        link_.clear();
        paintPicture(QImage());
        pictureSettled();
        return;
    }
    entry_ = *current;
    entryKey_ = extension_.renderKey(*current);
    drawPicture();
}

void WidgetWindow::drawPicture()
{
    if (!entry_)
        return;
    const int side = hostFamilySide(widget_.family);
    const qreal ratio = devicePixelRatio();
    const DrawnPictureKey key {entryKey_, entry_->alwaysFullColor, QSizeF(side, side), ratio};
    if (key == shownKey_) {
        // Back to what is shown: a picture still coming is of something else.
        drawing_.cancel();
        drawingKey_.reset();
        pictureSettled();
        return;
    }
    if (key == drawingKey_ && drawing_.isRunning())
        return;
    drawingKey_ = key;
    drawing_.start(
        [&extension = extension_, entry = *entry_, side, ratio] {
            return renderWidgetEntry(extension, entry, QSizeF(side, side), ratio);
        },
        [this, key](std::optional<RenderedWidget> drawn) {
            drawingKey_.reset();
            // A drawing that failed leaves what is shown, and the next
            // showing of the entry tries again.
            if (drawn) {
                link_ = drawn->link;
                shownKey_ = key;
                paintPicture(drawn->image);
                // The picture itself goes with this call: the backing store
                // holds its pixels.
                returnFreedMemorySoon();
            }
            pictureSettled();
        });
}

void WidgetWindow::showWhenDrawn()
{
    showWhenDrawn_ = true;
    if (!drawing_.isRunning())
        pictureSettled();
}

void WidgetWindow::pictureSettled()
{
    if (std::exchange(showWhenDrawn_, false))
        show();
}

QImage WidgetWindow::picture() const
{
    if (!holdsPicture_)
        return QImage();
    // The store's image is read between the calls that make it valid; an
    // empty region paints nothing.
    backingStore_.beginPaint(QRegion());
    QImage copy;
    if (QPaintDevice* device = backingStore_.paintDevice(); device && device->devType() == QInternal::Image)
        copy = static_cast<const QImage*>(device)->copy();
    backingStore_.endPaint();
    return copy;
}

void WidgetWindow::paintPicture(const QImage& picture)
{
    const QRect whole(QPoint(), size());
    backingStore_.resize(size());
    backingStore_.beginPaint(whole);
    {
        QPainter painter(backingStore_.paintDevice());
        if (picture.isNull())
            painter.fillRect(whole, Qt::lightGray);
        else
            painter.drawImage(whole, picture);
    }
    backingStore_.endPaint();
    holdsPicture_ = !picture.isNull();
    paintedRatio_ = devicePixelRatio();
    if (isExposed())
        flushWhole();
}

void WidgetWindow::flushWhole()
{
    backingStore_.flush(QRect(QPoint(), size()));
    // The store reaches the screen only while the window system exposes the
    // window, so what it flushed is on the screen to be read back.
    if (isVisible())
        painted_ = true;
}

void WidgetWindow::exposeEvent(QExposeEvent*)
{
    if (!isExposed())
        return;
    if (paintedRatio_ == devicePixelRatio() && backingStore_.size() == size()) {
        flushWhole();
        return;
    }
    // Shown before any picture came, or moved to a screen of another scale,
    // where the store's pixels are gone: blank, and a picture that was shown
    // is drawn again at the new scale's pixels.
    const bool lost = holdsPicture_;
    paintPicture(QImage());
    if (lost) {
        shownKey_.reset();
        drawPicture();
    }
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && !pressedAt_) {
        if (callbacks_.menuRequested)
            callbacks_.menuRequested(widget_.id, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    pressedAt_ = event->globalPosition().toPoint();
    pressedWindowAt_ = position();
    dragging_ = false;
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressedAt_)
        return;
    const QPoint delta = event->globalPosition().toPoint() - *pressedAt_;
    if (!dragging_ && delta.manhattanLength() < 4)
        return;
    dragging_ = true;
    setPosition(pressedWindowAt_ + delta);
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        widget_.position = position();
        if (callbacks_.moved)
            callbacks_.moved(widget_.id, widget_.position);
    } else if (!link_.isEmpty()) {
        QDesktopServices::openUrl(QUrl(link_));
    }
}

void WidgetWindow::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey) {
        QWindow::keyPressEvent(event);
        return;
    }
    if (callbacks_.menuRequested)
        callbacks_.menuRequested(widget_.id, mapToGlobal(QPoint(width() / 2, height() / 2)));
}

} // namespace pellowmar
