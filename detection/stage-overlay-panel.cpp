#include "detection/stage-overlay-panel.h"

#include "detection/gallery-locator.h"
#include "platform/qt-window-sync.h"
#include "platform/window-stacking.h"
#include "platform/window-system.h"
#include "platform/x11-compositing-watch.h"
#include "platform/x11-stage-presenter.h"
#include "platform/x11-window-stacking.h"
#include "stage/stage-view-window.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

StageOverlayPanel::StageOverlayPanel(std::shared_ptr<StagePlayer> player,
    std::shared_ptr<const WindowSystem> windowSystem, std::unique_ptr<WindowStacking> stacking,
    std::unique_ptr<X11CompositingWatch> compositing)
    : window_(std::make_unique<StageViewWindow>(std::move(player)))
    , windowSystem_(std::move(windowSystem))
    , stacking_(std::move(stacking))
    , compositing_(std::move(compositing))
{
    window_->setTitle(QString::fromLatin1(title));
    window_->create();
    window_->setHiddenAfterFailure([this] { setDrawingFailed(true); });
    if (compositing_) {
        // A compositing manager blends the window whole, so a new way to the
        // screen no longer needs the cut whose failure hid it, and should
        // that way fail as well, the window's backing store shows the stage.
        QObject::connect(compositing_.get(), &X11CompositingWatch::compositingChanged, window_.get(),
            [this](bool compositing) {
                if (compositing)
                    setDrawingFailed(false);
            });
    }
    if (stacking_) {
        // The window manager restacks its windows whenever the user raises
        // one, and knows nothing of this unmanaged panel: each time, the panel
        // goes back right above the widgets. Its own restacking is no news.
        try {
            stacking_->watchRestacking(std::uint32_t(window_->winId()), [this] { restack(); });
        } catch (const WindowSystemError&) {
            // Stacked at each placement only.
        }
    }
}

StageOverlayPanel::~StageOverlayPanel() = default;

void StageOverlayPanel::setFrame(const Rect& frame)
{
    frame_ = frame;
    // The widgets are measured in the widget host's points; this window is
    // placed in ours, which differ where the two programs count another scale.
    // The stage fills whatever size the window gets.
    Rect own = frame;
    if (windowSystem_) {
        try {
            own = windowSystem_->toOwnPoints(frame);
        } catch (const WindowSystemError&) {
            // Placed as measured; the next placement converts again.
        }
    }
    // The grid lies on whole points; rounding keeps a fitted frame that came
    // out a hair off from growing by a point.
    window_->setGeometry(int(std::lround(own.x())), int(std::lround(own.y())), int(std::lround(own.width())),
        int(std::lround(own.height())));
    // A stage hidden because its way to the screen failed (see
    // StageViewWindow) is tried again at each placement.
    if (orderedFront_ && !window_->isVisible())
        show();
    restack();
}

Rect StageOverlayPanel::frame() const { return frame_; }

void StageOverlayPanel::orderFront()
{
    orderedFront_ = true;
    if (!window_->isVisible())
        show();
    restack();
}

void StageOverlayPanel::show()
{
    drawingFailed_ = false;
    window_->show();
}

void StageOverlayPanel::setDrawingFailedChanged(std::function<void()> changed)
{
    drawingFailedChanged_ = std::move(changed);
}

void StageOverlayPanel::setDrawingFailed(bool failed)
{
    if (failed == drawingFailed_)
        return;
    drawingFailed_ = failed;
    // The failure is found inside a frame, which a call of the listener's
    // own (a play, a show) may have drawn: it hears of it once that call is
    // over. Dropped with the window, should the panel go first.
    QMetaObject::invokeMethod(
        window_.get(),
        [this] {
            if (drawingFailedChanged_)
                drawingFailedChanged_();
        },
        Qt::QueuedConnection);
}

void StageOverlayPanel::orderOut()
{
    orderedFront_ = false;
    if (!window_->isVisible())
        return;
    window_->hide();
    // A capture of the widgets follows; it must not come before the X server
    // has taken the stage off them.
    syncQtWindowRequests();
}

bool StageOverlayPanel::isVisible() const { return window_->isVisible(); }

void StageOverlayPanel::restack()
{
    if (!stacking_ || !windowSystem_ || !window_->isVisible())
        return;
    const auto ownWindow = std::uint32_t(window_->winId());
    try {
        const std::vector<WindowInfo> windows = windowSystem_->windows();
        const auto host = std::find_if(windows.begin(), windows.end(), [ownWindow](const WindowInfo& window) {
            return window.windowClass == widgetHostWindowClass && window.windowID != ownWindow;
        });
        if (host != windows.end())
            stacking_->stackAbove(ownWindow, host->windowID);
    } catch (const WindowSystemError&) {
        // A host window that closed in between: the restacking its closing
        // causes brings the panel back here.
    }
}

std::unique_ptr<OverlayPanel> makeDesktopOverlayPanel(
    std::shared_ptr<StagePlayer> player, std::shared_ptr<const WindowSystem> windowSystem)
{
    std::unique_ptr<WindowStacking> stacking;
    try {
        stacking = openX11WindowStacking();
    } catch (const WindowSystemError&) {
    }
    std::unique_ptr<X11CompositingWatch> compositing;
    try {
        compositing = X11CompositingWatch::open();
    } catch (const WindowSystemError&) {
    }
    auto panel = std::make_unique<StageOverlayPanel>(
        std::move(player), std::move(windowSystem), std::move(stacking), std::move(compositing));
    panel->window().setPresenterFactory([](std::uintptr_t window) { return openX11StagePresenter(window); });
    return panel;
}

} // namespace pellowmar
