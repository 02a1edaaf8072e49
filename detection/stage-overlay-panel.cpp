#include "detection/stage-overlay-panel.h"

#include "detection/gallery-locator.h"
#include "platform/window-stacking.h"
#include "platform/window-system.h"
#include "platform/x11-window-stacking.h"
#include "stage/stage-view-window.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

StageOverlayPanel::StageOverlayPanel(std::shared_ptr<StagePlayer> player,
    std::shared_ptr<const WindowSystem> windowSystem, std::unique_ptr<WindowStacking> stacking)
    : window_(std::make_unique<StageViewWindow>(std::move(player)))
    , windowSystem_(std::move(windowSystem))
    , stacking_(std::move(stacking))
{
    window_->setTitle(QString::fromLatin1(title));
    window_->create();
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
    // The grid lies on whole points; rounding keeps a fitted frame that came
    // out a hair off from growing by a point.
    window_->setGeometry(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(frame.width())),
        int(std::lround(frame.height())));
    restack();
}

Rect StageOverlayPanel::frame() const
{
    const QRect geometry = window_->geometry();
    return Rect(geometry.x(), geometry.y(), geometry.width(), geometry.height());
}

void StageOverlayPanel::orderFront()
{
    if (!window_->isVisible())
        window_->show();
    restack();
}

void StageOverlayPanel::orderOut() { window_->hide(); }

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
    return std::make_unique<StageOverlayPanel>(std::move(player), std::move(windowSystem), std::move(stacking));
}

} // namespace pellowmar
