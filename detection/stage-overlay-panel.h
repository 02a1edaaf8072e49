#pragma once
// The overlay panel on the desktop: the stage's own transparent, click-through
// window, kept just above the widget host's windows (and so below the user's
// normal windows) whenever it is shown and whenever the desktop restacks.
#include "base/geometry.h"
#include "detection/overlay-panel.h"

#include <functional>
#include <memory>

namespace pellowmar {

class StagePlayer;
class StageViewWindow;
class WindowStacking;
class WindowSystem;
class X11CompositingWatch;

class StageOverlayPanel final : public OverlayPanel {
public:
    // The panel's title, as the window system lists it.
    static constexpr const char* title = "pellowmar Performer";

    // Hidden until ordered front. Without `stacking` the panel stays where
    // the window system puts it; without `compositing` a failed drawing is
    // cleared only by showing the panel again.
    StageOverlayPanel(std::shared_ptr<StagePlayer> player, std::shared_ptr<const WindowSystem> windowSystem,
        std::unique_ptr<WindowStacking> stacking, std::unique_ptr<X11CompositingWatch> compositing = nullptr);
    ~StageOverlayPanel() override;

    void setFrame(const Rect& frame) override;
    Rect frame() const override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;
    bool drawingFailed() const override { return drawingFailed_; }
    void setDrawingFailedChanged(std::function<void()> changed) override;

    StageViewWindow& window() const { return *window_; }
    // Stacks the shown panel directly above the topmost widget-host window.
    void restack();

private:
    // Shows the window, which opens a new way to the screen where the last
    // one failed.
    void show();
    void setDrawingFailed(bool failed);

    std::unique_ptr<StageViewWindow> window_;
    // As last set, in the points of the window list.
    Rect frame_;
    // Ordered front and not out since: the stage window hides itself where
    // its way to the screen fails, and is shown again by the next placement.
    bool orderedFront_ = false;
    bool drawingFailed_ = false;
    std::function<void()> drawingFailedChanged_;
    std::shared_ptr<const WindowSystem> windowSystem_;
    std::unique_ptr<WindowStacking> stacking_;
    std::unique_ptr<X11CompositingWatch> compositing_;
};

// The panel for the app on the X11 desktop: stacked through a connection of
// its own, or left unstacked where that cannot be opened.
std::unique_ptr<OverlayPanel> makeDesktopOverlayPanel(
    std::shared_ptr<StagePlayer> player, std::shared_ptr<const WindowSystem> windowSystem);

} // namespace pellowmar
