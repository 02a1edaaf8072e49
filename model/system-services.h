#pragma once
// The table of operating-system operations through which the model, and every
// flow it runs, reaches the system. The shell builds the one live table; tests
// give replacements. The model calls nothing of the system except through it.
//
// Entries that suspend return a task and take what they need as arguments
// (never by reference to the caller), because the caller's frame may end
// before the task does; the token ends the wait early.
#include "base/async-cancellation.h"
#include "base/geometry.h"
#include "content/grid-size.h"
#include "detection/gallery-locator.h"
#include "detection/tile-match.h"
#include "detection/tile-reading.h"
#include "detection/widget-inventory.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class OverlayPanel;
class StagePlayer;

struct DisplayFrame {
    std::uint32_t id = 0;
    Rect frame;
    bool operator==(const DisplayFrame&) const = default;
};

struct SystemServices {
    using Progress = std::function<void(const GalleryScanProgress&)>;

    // Whether screen capture is allowed, asked without prompting.
    std::function<bool()> screenCapture;
    // Asks the system for screen-capture access; the answer is dropped.
    std::function<void()> requestScreenCapture;
    // Asks the widget host to reload every timeline of the extension. The
    // request leaves whatever the caller does next; the task ends once the
    // host took it and throws (the host's error, in the interface language)
    // when it never did.
    std::function<QCoro::Task<>(CancellationToken)> reloadWidgets;
    // Whether the app opens at login.
    std::function<bool()> loginItemEnabled;
    // The folder of the login item as the user would type it
    // ("~/.config/autostart"), for the hint when it cannot be written.
    std::function<std::string()> loginItemFolder;
    // Registers (true) or removes (false) the app's login item; the system's
    // error is thrown unchanged.
    std::function<void(bool)> setLoginItem;
    // Shows the desktop's widget gallery (starting the widget host when none
    // runs), for widgets laid out as `grid`; returns at once.
    std::function<void(GridSize grid)> openWidgetGallery;
    // Opens the system's settings for screen capture.
    std::function<void()> openPrivacySettings;
    // The desktop's reduce-motion setting.
    std::function<bool()> reduceMotion;
    // Whether the desktop shows a system tray for the app's status item.
    std::function<bool()> systemTrayAvailable;
    // The extension's widgets as the host lists them; may fail.
    std::function<QCoro::Task<std::vector<ConfiguredWidget>>(CancellationToken)> inventory;
    // Captures the widgets of the grid, reads their slots and fits the grid;
    // `progress` is called on the main thread.
    std::function<QCoro::Task<GalleryCapture>(GridSize grid, std::vector<std::int64_t> order,
        std::optional<ReferenceTiles> references, Progress progress, CancellationToken token)>
        locate;
    // Where the bound tiles are now and whether anything covers them.
    std::function<GalleryWindowState(const std::vector<TileMatch>&)> windows;
    // The displays connected now: the identifier a capture reports and the
    // frame (global screen points, y down); none when the window server
    // cannot say.
    std::function<std::optional<std::vector<DisplayFrame>>()> displays;
    // Makes the panel the stage plays in over the widgets, hidden; called
    // once, with the model's stage player. Used only when `presentOverlay`
    // is set.
    std::function<std::unique_ptr<OverlayPanel>(std::shared_ptr<StagePlayer>)> makeOverlay;
    // Waits that long; throws CancelledError when the token is cancelled.
    std::function<QCoro::Task<>(std::chrono::nanoseconds, CancellationToken)> sleep;
    // The monotonic clock, in seconds.
    std::function<double()> uptime;
    // Asks the application to quit the normal way.
    std::function<void()> terminate;
    // The person asked the stage to play, so they see the desktop: a screen
    // lock that was asked for but that nothing shows ends. Returns at once;
    // when nothing else keeps the desktop asleep, the wake
    // (`systemDidBecomeActive`) follows from the event loop.
    std::function<void()> userPresent;

    // How many times a locate run reads the widget receipts.
    int receiptAttempts = 40;
    // Following starts after a locate run only when set.
    bool automaticFollowing = true;
    // The overlay panel is made and shown only when set.
    bool presentOverlay = true;
};

} // namespace pellowmar
