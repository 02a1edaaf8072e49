#include "detection/gallery-locator.h"

#include "detection/gallery-alignment-error.h"
#include "platform/window-system.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellowmar {
namespace {

bool withinHostLimits(double side) { return side >= minimumHostWindowSide && side <= maximumHostWindowSide; }

// The host may run several processes; any window of theirs counts as the
// host's, as does any window carrying the host's class.
std::set<std::int32_t> hostProcesses(const std::vector<WindowInfo>& windows)
{
    std::set<std::int32_t> pids;
    for (const auto& window : windows)
        if (window.windowClass == widgetHostWindowClass && window.ownerPID)
            pids.insert(*window.ownerPID);
    return pids;
}

bool isHostWindow(const WindowInfo& window, const std::set<std::int32_t>& pids)
{
    return window.windowClass == widgetHostWindowClass || (window.ownerPID && pids.count(*window.ownerPID));
}

// Windows the window manager keeps at the desktop, nearly invisible ones and
// ones without a place cannot hide a tile.
bool canCover(const WindowInfo& window)
{
    if (!window.layer || *window.layer < 0)
        return false;
    if (window.alpha && *window.alpha <= 0.05)
        return false;
    return window.bounds.has_value();
}

// Two tiles that overlap by more than a point. The capture cuts each widget
// out of one screenshot, so a widget lying on another shows the other's pixels
// and reads its number: stacked widgets would look like a repeated number.
bool tilesOverlap(const std::vector<TileMatch>& tiles)
{
    for (std::size_t i = 0; i < tiles.size(); ++i)
        for (std::size_t j = i + 1; j < tiles.size(); ++j) {
            const Rect shared = tiles[i].frame.intersection(tiles[j].frame);
            if (shared.width() > 1 && shared.height() > 1)
                return true;
        }
    return false;
}

} // namespace

GalleryWindowState GalleryLocator::windowState(const std::vector<TileMatch>& tiles) const
{
    std::vector<WindowInfo> windows;
    try {
        windows = windowSystem_.windows();
    } catch (const WindowSystemError&) {
        return {std::nullopt, {}, true};
    }

    GalleryWindowState state;
    const auto pids = hostProcesses(windows);
    for (const auto& window : windows)
        if (isHostWindow(window, pids) && window.bounds && withinHostLimits(window.bounds->width())
            && withinHostLimits(window.bounds->height()))
            state.hostWindows.insert(window.windowID);
    if (tiles.empty()) {
        state.matches = std::vector<TileMatch> {};
        return state;
    }

    const auto untraceable = [&] { return GalleryWindowState {std::nullopt, state.hostWindows, true}; };
    std::vector<TileMatch> matches;
    for (const auto& tile : tiles) {
        const auto entry = std::find_if(
            windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.windowID == tile.windowID; });
        if (entry == windows.end() || !entry->bounds)
            return untraceable();
        if (entry->ownerPID.has_value() != tile.ownerPID.has_value()
            || (entry->ownerPID && *entry->ownerPID != *tile.ownerPID))
            return untraceable();
        TileMatch current = tile;
        current.frame = entry->bounds->insetBy(tile.contentInset, tile.contentInset);
        matches.push_back(current);
        // A neighbour that only touches the tile's edge is not a cover.
        const Rect core = current.frame.insetBy(1, 1);
        for (auto front = windows.begin(); front != entry && !state.covered; ++front)
            if (canCover(*front) && front->bounds->intersects(core))
                state.covered = true;
    }
    state.matches = std::move(matches);
    return state;
}

GalleryCapture GalleryLocator::locate(GridSize grid, const std::vector<std::int64_t>& order,
    const std::optional<ReferenceTiles>& references, const Progress& progress,
    const CancellationToken& cancellation) const
{
    if (!windowSystem_.screenCaptureAllowed())
        throw GalleryAlignmentError(GalleryAlignmentError::Permission {});

    std::vector<WindowInfo> windows;
    std::vector<DisplayInfo> displays;
    try {
        windows = windowSystem_.windows();
        displays = windowSystem_.displays();
    } catch (const WindowSystemError& error) {
        throw GalleryAlignmentError(GalleryAlignmentError::Unavailable {error.description()});
    }

    const auto signatures = referenceSignatures(references);

    std::vector<WindowInfo> widgets;
    const auto pids = hostProcesses(windows);
    for (const auto& window : windows) {
        if (!isHostWindow(window, pids) || !window.bounds)
            continue;
        const Rect& b = *window.bounds;
        if (withinHostLimits(b.width()) && std::abs(b.width() - b.height()) < 5)
            widgets.push_back(window);
    }

    std::vector<TileMatch> matches;
    std::vector<int> unconfirmed;
    GalleryScanProgress scan;
    std::set<std::uint32_t> displaysUsed;
    for (const auto& display : displays) {
        cancellation.throwIfCancelled();
        std::vector<const WindowInfo*> onDisplay;
        for (const auto& widget : widgets)
            if (display.frame.contains(*widget.bounds))
                onDisplay.push_back(&widget);
        if (onDisplay.empty())
            continue;

        // The widgets as they draw themselves: the stage, hidden just before,
        // may still show on a desktop without a compositor. Only the widgets'
        // areas are redrawn as RGBA: converting the whole display would cost
        // more than reading every tile.
        std::vector<std::uint32_t> shown;
        for (const WindowInfo* widget : onDisplay)
            shown.push_back(widget->windowID);
        const QImage screenshot = windowSystem_.captureDrawn(display, shown, cancellation);
        const double px = screenshot.width() / display.frame.width();
        const double py = screenshot.height() / display.frame.height();
        for (const WindowInfo* widget : onDisplay) {
            // A quit waits for this scan: it stops within one tile.
            cancellation.throwIfCancelled();
            const Rect& bounds = *widget->bounds;
            const QRect cropRect(int(std::lround((bounds.x() - display.frame.x()) * px)),
                int(std::lround((bounds.y() - display.frame.y()) * py)), int(std::lround(bounds.width() * px)),
                int(std::lround(bounds.height() * py)));
            const QImage window = screenshot.copy(cropRect).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            const auto reading = readSlot(window, bounds.size);
            if (!reading)
                continue;
            const auto identified = identify(window, signatures, bounds.width(), bounds.height());
            const bool sameSlot = !identified.notFound && identified.slot == reading->slot;
            if (signatures) {
                if (sameSlot)
                    scan.scenes.insert(reading->slot);
                else
                    unconfirmed.push_back(reading->slot);
            }
            TileMatch match;
            match.style = reading->slot;
            match.contentInset = sameSlot ? identified.inset : reading->inset;
            match.frame = bounds.insetBy(match.contentInset, match.contentInset);
            match.score = identified.notFound ? 1 : identified.score;
            match.windowID = widget->windowID;
            match.ownerPID = widget->ownerPID;
            matches.push_back(match);
            displaysUsed.insert(display.displayID);
            if (progress) {
                scan.identified.insert(reading->slot);
                progress(scan);
            }
        }
    }

    // Widgets standing on one another are what the person has to change,
    // whatever their readings seem to say.
    if (tilesOverlap(matches))
        throw GalleryAlignmentError(GalleryAlignmentError::Irregular {grid});

    GalleryGrid fitted;
    try {
        fitted = GalleryGrid::fit(matches, int(grid.rows), int(grid.columns), order, true);
    } catch (const GalleryAlignmentError& error) {
        // A window over the widgets is one state with one message, whether
        // the capture could still read the tiles under it (a compositor keeps
        // their pixels) or not: a widget that could not be read because a
        // window hides it is covered, not missing.
        if (error.as<GalleryAlignmentError::Missing>() && !widgets.empty()) {
            std::vector<TileMatch> shown;
            for (const WindowInfo& widget : widgets)
                shown.push_back({.frame = *widget.bounds, .windowID = widget.windowID, .ownerPID = widget.ownerPID});
            const auto state = windowState(shown);
            if (state.matches && state.covered)
                throw GalleryAlignmentError(GalleryAlignmentError::Covered {*state.matches});
        }
        throw;
    }
    if (displaysUsed.size() != 1)
        throw GalleryAlignmentError(GalleryAlignmentError::Displays {int(displaysUsed.size())});
    if (!unconfirmed.empty())
        throw GalleryAlignmentError(GalleryAlignmentError::Content {unconfirmed});
    if (const auto state = windowState(fitted.tiles); state.covered)
        throw GalleryAlignmentError(GalleryAlignmentError::Covered {state.matches.value_or(fitted.tiles)});
    return {fitted, *displaysUsed.begin()};
}

} // namespace pellowmar
