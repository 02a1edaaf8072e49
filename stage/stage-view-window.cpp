#include "stage/stage-view-window.h"

#include <QPainter>

namespace pellowmar {

StageViewWindow::StageViewWindow(std::shared_ptr<StagePlayer> player, StageView::Options options)
{
    setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::Tool);
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setTitle(QString::fromUtf8(StageView::accessibilityLabel.data(), int(StageView::accessibilityLabel.size())));
    link_.setTimerType(Qt::PreciseTimer);
    link_.setInterval(1000 / 24);
    QObject::connect(&link_, &QTimer::timeout, this, [this] { view_->tick(); });
    view_ = StageView::create(std::move(player), *this, std::move(options));
}

StageViewWindow::~StageViewWindow()
{
    link_.stop();
    view_.reset(); // before the host it refers to goes
}

Size StageViewWindow::bounds() const { return {double(width()), double(height())}; }

double StageViewWindow::devicePixelRatio() const { return QRasterWindow::devicePixelRatio(); }

bool StageViewWindow::isShownOnScreen() const { return isVisible() && isExposed(); }

void StageViewWindow::setDisplayLinkRunning(bool running)
{
    if (running)
        link_.start();
    else
        link_.stop();
}

void StageViewWindow::present(const QImage& picture)
{
    picture_ = picture;
    update();
}

void StageViewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture replaces the window's pixels, transparency included.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, width(), height()), Qt::transparent);
    painter.drawImage(QPointF(0, 0), picture_);
}

void StageViewWindow::exposeEvent(QExposeEvent* event)
{
    QRasterWindow::exposeEvent(event);
    if (view_)
        view_->refreshDisplayLink();
}

void StageViewWindow::resizeEvent(QResizeEvent* event)
{
    QRasterWindow::resizeEvent(event);
    if (view_)
        view_->refreshDisplayLink();
}

} // namespace pellowmar
