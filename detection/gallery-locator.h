#pragma once
// Finding the widget host's windows on the desktop: a cheap check of where the
// bound tiles are now and whether anything covers them, and the full capture
// that reads every widget window and fits the grid.
#include "base/async-cancellation.h"
#include "content/grid-size.h"
#include "detection/gallery-grid.h"
#include "detection/tile-match.h"
#include "detection/tile-reading.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace pellowmar {

class WindowSystem;

// The WM_CLASS class of the widget host's windows: the host's identity.
inline constexpr std::string_view widgetHostWindowClass = "dev.pellowmar.widget-host";

// Host windows outside these sizes (points, each side) are not widgets.
inline constexpr double minimumHostWindowSide = 110;
inline constexpr double maximumHostWindowSide = 570;

struct GalleryWindowState {
    // The bound tiles where the window list shows them now; absent when the
    // arrangement can no longer be traced.
    std::optional<std::vector<TileMatch>> matches;
    std::set<std::uint32_t> hostWindows; // every host window within the size limits
    bool covered = false; // another window lies over a bound tile
    bool operator==(const GalleryWindowState&) const = default;
};

struct GalleryScanProgress {
    std::set<int> identified; // slots read so far
    std::set<int> scenes; // slots whose scene was confirmed so far
    bool operator==(const GalleryScanProgress&) const = default;
};

struct GalleryCapture {
    GalleryGrid grid;
    std::uint32_t displayID = 0; // the one display that holds the widgets
};

// Keeps nothing between calls: every call asks the window server afresh.
class GalleryLocator {
public:
    explicit GalleryLocator(const WindowSystem& windowSystem)
        : windowSystem_(windowSystem)
    {
    }

    GalleryWindowState windowState(const std::vector<TileMatch>& tiles) const;

    using Progress = std::function<void(const GalleryScanProgress&)>;
    // Captures each display that holds widget windows once, reads every widget
    // and fits the grid. Blocks while it captures and reads, so callers run it
    // off the main thread; `progress` is called on the calling thread after each
    // window read and the caller forwards it to the main thread, waiting for it.
    // Throws GalleryAlignmentError, CancelledError (checked between displays) or
    // the window server's WindowSystemError from a failed screenshot.
    GalleryCapture locate(GridSize grid, const std::vector<std::int64_t>& order,
        const std::optional<ReferenceTiles>& references, const Progress& progress = {},
        const CancellationToken& cancellation = {}) const;

private:
    const WindowSystem& windowSystem_;
};

} // namespace pellowmar
