// Laying the stage over the widgets a locate run confirmed, and the timer
// that keeps watching them afterwards.
#include "model/pellowmar-model.h"

#include "base/async-cancellation.h"
#include "base/error.h"
#include "detection/gallery-alignment-error.h"
#include "detection/overlay-panel.h"
#include "detection/publication-lookups.h"
#include "detection/widget-inventory.h"
#include "model/error-description.h"
#include "model/model-state.h"
#include "performance/performer-runtime.h"
#include "stage/stage-player.h"
#include "stage/stage-player-clock.h"
#include "store/published-desktop.h"
#include "store/widget-receipt.h"

#include <QPointer>

#include <algorithm>

namespace pellowmar {

namespace {

// How often the widgets are looked at: often while they move or are covered,
// rarely while they stand still.
constexpr double followIntervalActive = 1;
constexpr double followIntervalIdle = 5;
// Moved widgets are located again once they stood still this long.
constexpr double stableSeconds = 0.8;
constexpr double inventoryCheckSeconds = 30;

} // namespace

void PellowmarModel::placeStage(const PublishedDesktop& publication, const GalleryGrid& grid, std::uint32_t display)
{
    // Nothing of the model changes before the window check has passed.
    std::vector<TileMatch> cells = grid.tiles;
    for (TileMatch& tile : cells)
        tile.style = static_cast<int>(cellIndex(publication, tile.style).value_or(-1));
    const DesktopComposition& composition = publication.composition;
    const GalleryGrid fitted = GalleryGrid::fit(cells, composition.grid.rows, composition.grid.columns, std::nullopt, true);
    if (const auto runtime = performerDirectoryRuntime(composition.performer); runtime && runtime->validateGeometry)
        runtime->validateGeometry(fitted.geometry);

    const GalleryWindowState windows = services_.windows(grid.tiles);
    if (!windows.matches || !framesMatch(*windows.matches, grid.tiles))
        throw GalleryAlignmentError(GalleryAlignmentError::Changed {});
    if (windows.covered)
        throw GalleryAlignmentError(GalleryAlignmentError::Covered {*windows.matches});

    displayID_ = display;
    bindings_ = grid.tiles;
    hostWindows_ = windows.hostWindows;
    // The same publication at the same place keeps the round that is playing.
    if (stageRevision_ != publication.revision || desktop_->composition() != composition
        || !geometriesMatch(desktop_->geometry(), fitted.geometry))
        desktop_->setStage(composition, fitted.geometry);
    stageRevision_ = publication.revision;
    if (services_.presentOverlay)
        makeOverlayPanel(fitted.frame.origin);

    setMoving(false);
    setOccluded(false);
    // The panel laid anew tries a new way to the screen when it is shown.
    setOverlayFailed(false);
    pendingFrames_.reset();
    pendingHostWindows_.reset();
    setLocated(true);
    setNeedsRelocation(false);
    setFailure(std::nullopt);
    setLayoutReviewRequired(false);

    retryTimer_.cancel();
    retryTimer_ = {};
    retries_ = 0;
    lastInventoryCheck_ = services_.uptime ? services_.uptime() : 0;
    startFollowing();
}

void PellowmarModel::startFollowing()
{
    if (!services_.automaticFollowing || !systemActive_ || bindings_.empty())
        return;
    const double interval = state().moving || widgetsCovered() ? followIntervalActive : followIntervalIdle;
    if (followTimer_ && followInterval_ == interval)
        return;
    followInterval_ = interval;
    armFollowTimer();
}

void PellowmarModel::armFollowTimer()
{
    // The clock's timers fire once; the model holds the one pending firing and
    // arms the next itself, so that stopping following (or the model going)
    // cancels it and a spent timer never stays in the field.
    followTimer_ = scheduleStep(followInterval_, &PellowmarModel::followTimerFired);
}

std::unique_ptr<StageTimer> PellowmarModel::scheduleStep(double seconds, void (PellowmarModel::*step)())
{
    QPointer<PellowmarModel> weak(this);
    return clock_->scheduleOnce(seconds, [weak, step] {
        if (weak)
            (weak.data()->*step)();
    });
}

void PellowmarModel::followTimerFired()
{
    // Armed before the tick: the tick may stop following, which cancels it,
    // or change the interval, which replaces it.
    armFollowTimer();
    followTick();
}

void PellowmarModel::requireRelocation(const GalleryAlignmentError& error)
{
    hideOverlay();
    setLocated(false);
    setMoving(false);
    setOccluded(false);
    setNeedsRelocation(true);
    setFailure(FlowFailure {error});
}

void PellowmarModel::followTick()
{
    const ModelState& s = state();
    if (!systemActive_ || s.busy || s.layoutReviewRequired || !s.publication || bindings_.empty() || s.pendingComposition)
        return;
    const PublishedDesktop publication = *s.publication;
    const GridSize grid = publication.composition.grid;
    [&] {
        if (!services_.screenCapture || !services_.screenCapture()) {
            requireRelocation(GalleryAlignmentError(GalleryAlignmentError::Permission {}));
            stopFollowing();
            return;
        }
        const GalleryWindowState windows = services_.windows(bindings_);
        const double now = services_.uptime ? services_.uptime() : 0;
        if (!windows.matches) {
            requireRelocation(GalleryAlignmentError(GalleryAlignmentError::Changed {}));
            pendingFrames_.reset();
            awaitReplacedWidgets(windows.hostWindows, now);
            return;
        }
        pendingHostWindows_.reset();
        const std::optional<GalleryGrid> fitted = fitPublished(*windows.matches);
        if (!fitted || !displayID_ || !holdsGrid(fitted->frame)) {
            requireRelocation(GalleryAlignmentError(GalleryAlignmentError::Irregular {grid}));
            pendingFrames_.reset();
            return;
        }
        const bool inPlace = framesMatch(*windows.matches, bindings_) && windows.hostWindows == hostWindows_;
        if (state().located && inPlace) {
            if (windows.covered) {
                if (!state().occluded) {
                    setOccluded(true);
                    hideOverlay();
                }
            } else if (state().occluded) {
                setOccluded(false);
                if (state().live)
                    resumeStage(false);
            }
            if (!inventoryTask_.isRunning() && now - lastInventoryCheck_ >= inventoryCheckSeconds) {
                lastInventoryCheck_ = now;
                QPointer<PellowmarModel> weak(this);
                inventoryTask_ = FlowTask::start(
                    [weak, publication, grid = *fitted](CancellationToken token) -> QCoro::Task<> {
                        if (weak)
                            co_await weak->checkInventory(publication, grid, token);
                    });
            }
            return;
        }
        // Covered widgets are covered, whatever else may have happened to
        // them: the cover is looked at before the arrangement is called
        // changed, so that a window left over the widgets (a check that
        // failed on it included) keeps one state and one message. Whether
        // they moved is seen once they are uncovered.
        if (windows.covered) {
            setMoving(false);
            pendingFrames_.reset();
            if (!state().failure || !state().failure->coveredTiles())
                requireRelocation(GalleryAlignmentError(GalleryAlignmentError::Covered {*windows.matches}));
            return;
        }
        // Uncovered where they stood under the stage that still shows the
        // publication: it plays on, as after a cover while following.
        if (inPlace && state().failure && state().failure->coveredTiles() && stageRevision_ == publication.revision) {
            setLocated(true);
            setNeedsRelocation(false);
            setFailure(std::nullopt);
            if (state().page == AppPage::LocateError)
                setPage(AppPage::Desktop);
            if (state().live)
                resumeStage(false);
            return;
        }
        requireRelocation(GalleryAlignmentError(GalleryAlignmentError::Changed {}));
        setMoving(true);
        if (!pendingFrames_ || !framesMatch(*pendingFrames_, *windows.matches)) {
            pendingFrames_ = *windows.matches;
            stableSince_ = now;
            return;
        }
        if (now - stableSince_ >= stableSeconds)
            locate(LocateKind::of(LocateReason::Monitor));
    }();
    startFollowing();
}

bool PellowmarModel::widgetsCovered() const
{
    const std::optional<FlowFailure>& failure = state().failure;
    return state().occluded || (failure && failure->coveredTiles());
}

void PellowmarModel::checkAgainWhenUncovered(std::vector<TileMatch> tiles, LocateKind kind)
{
    stopCheckAfterCover();
    if (tiles.empty())
        return;
    checkAfterCover_ = CheckAfterCover {std::move(tiles), kind};
    armCheckAfterCover();
}

void PellowmarModel::armCheckAfterCover()
{
    checkAfterCoverTimer_ = scheduleStep(followIntervalActive, &PellowmarModel::checkAfterCoverTick);
}

void PellowmarModel::stopCheckAfterCover()
{
    checkAfterCover_.reset();
    checkAfterCoverTimer_.reset();
}

void PellowmarModel::checkAfterCoverTick()
{
    const ModelState& s = state();
    // Anything that settled the failure since (another check, a new
    // arrangement) ends the watch; so does leaving the error page of a check
    // the user asked for, where the user has taken another way on.
    const bool appStarted = checkAfterCover_->kind.reason == LocateReason::Launch
        || checkAfterCover_->kind.reason == LocateReason::Monitor;
    if (s.busy || !s.failure || !s.failure->coveredTiles() || (!appStarted && s.page != AppPage::LocateError)) {
        stopCheckAfterCover();
        return;
    }
    if (!systemActive_) {
        armCheckAfterCover();
        return;
    }
    const GalleryWindowState windows = services_.windows(checkAfterCover_->tiles);
    // Gone from where they were found: what became of them is for the next
    // check the user asks for.
    if (!windows.matches) {
        stopCheckAfterCover();
        return;
    }
    if (windows.covered) {
        armCheckAfterCover();
        return;
    }
    const LocateKind kind = checkAfterCover_->kind;
    stopCheckAfterCover();
    locate(kind);
}

void PellowmarModel::awaitReplacedWidgets(const std::set<std::uint32_t>& shown, double now)
{
    // The bound windows are gone. A widget host that was started again shows
    // its widgets in new windows (of another process, perhaps under the same
    // numbers), where they stood: once at least as many as were bound stand
    // still, they are looked at again, as moved ones are. Fewer (a widget
    // taken away) wait for the user.
    if (shown.size() < bindings_.size()) {
        pendingHostWindows_.reset();
        return;
    }
    setMoving(true);
    if (pendingHostWindows_ != shown) {
        pendingHostWindows_ = shown;
        stableSince_ = now;
        return;
    }
    if (now - stableSince_ >= stableSeconds)
        locate(LocateKind::of(LocateReason::Monitor));
}

QCoro::Task<> PellowmarModel::checkInventory(PublishedDesktop publication, GalleryGrid grid, CancellationToken token)
{
    QPointer<PellowmarModel> self(this);
    std::optional<GalleryAlignmentError> problem;
    try {
        const auto widgets = co_await services_.inventory(token);
        if (!self)
            co_return;
        token.throwIfCancelled();
        const ModelState& s = state();
        if (!s.busy && s.publication && s.publication->revision == publication.revision) {
            const GridSize size = publication.composition.grid;
            std::vector<std::int64_t> order = publication.effectiveOrder();
            std::vector<std::int64_t> sorted = order;
            std::ranges::sort(sorted);
            if (validateInventory(widgets, size.rows, size.columns) != sorted)
                problem = GalleryAlignmentError(GalleryAlignmentError::Changed {});
            else if (!receiptsMatchTiles(liveReceipts(publication), grid.tiles))
                problem = GalleryAlignmentError(
                    GalleryAlignmentError::Content {std::vector<int>(order.begin(), order.end())});
        }
    } catch (const CancelledError&) {
    } catch (const GalleryAlignmentError& error) {
        problem = error;
    } catch (const std::exception& error) {
        // The host's or the system's own words go to the log; the user reads
        // what kind of trouble it was, in the interface language.
        if (self)
            problem = GalleryAlignmentError(GalleryAlignmentError::Unavailable {
                errorDescription(error, state().language, "checking the widgets")});
    }
    if (!self)
        co_return;
    if (problem) {
        requireRelocation(*problem);
        stopFollowing();
    }
    inventoryTask_ = {};
}

void PellowmarModel::suspendForSystemSleep()
{
    systemActive_ = false;
    desktop_->setSuspended(true);
    if (overlay_)
        overlay_->orderOut();
    cancelFollowing();
}

void PellowmarModel::resumeStage(bool restart)
{
    const ModelState& s = state();
    if (!s.located || s.moving || s.occluded || s.overlayFailed || !systemActive_ || s.layoutReviewRequired
        || layoutChangePending())
        return;
    desktop_->setPlaying(true, restart);
    if (services_.presentOverlay && overlay_)
        overlay_->orderFront();
}

bool PellowmarModel::holdsGrid(const Rect& frame)
{
    if (!services_.presentOverlay || !services_.displays)
        return true;
    const std::optional<std::vector<DisplayFrame>> listed = services_.displays();
    // Unknown for now: the next tick asks again.
    if (!listed)
        return true;
    const std::vector<DisplayFrame>& displays = *listed;
    const auto bound = std::find_if(
        displays.begin(), displays.end(), [&](const DisplayFrame& display) { return display.id == *displayID_; });
    if (bound != displays.end() && bound->frame.contains(frame))
        return true;
    // Displays split, joined, moved or resized under widgets that stayed put:
    // the grid belongs to whichever display holds it whole now. Only a grid
    // that no display holds whole cannot carry the panel.
    const auto holder = std::find_if(
        displays.begin(), displays.end(), [&](const DisplayFrame& display) { return display.frame.contains(frame); });
    if (holder == displays.end())
        return false;
    displayID_ = holder->id;
    return true;
}

std::optional<GalleryGrid> PellowmarModel::fitPublished(const std::vector<TileMatch>& tiles) const
{
    const auto& publication = state().publication;
    if (!publication)
        return std::nullopt;
    const GridSize grid = publication->composition.grid;
    try {
        return GalleryGrid::fit(tiles, grid.rows, grid.columns, publication->effectiveOrder(), true);
    } catch (const GalleryAlignmentError&) {
        return std::nullopt;
    }
}

void PellowmarModel::makeOverlayPanel(Point origin)
{
    if (!overlay_) {
        if (!services_.makeOverlay)
            return;
        overlay_ = services_.makeOverlay(desktop_);
        if (!overlay_)
            return;
        overlay_->setDrawingFailedChanged([this] { overlayDrawingChanged(); });
    }
    Rect size;
    for (const Rect& rect : desktop_->geometry().rects)
        size = size.united(rect);
    // X11 places windows by their top-left corner in the same global points
    // the widgets were found in: the grid's corner is the panel's.
    overlay_->setFrame(Rect(origin, size.size));
}

void PellowmarModel::overlayDrawingChanged()
{
    const bool failed = overlay_ && overlay_->drawingFailed();
    if (failed == state().overlayFailed)
        return;
    setOverlayFailed(failed);
    if (failed) {
        // Paused as under a cover: the panel hid itself, and the stage's
        // clock stops with it rather than playing on unseen.
        hideOverlay();
        return;
    }
    if (state().live)
        resumeStage(false);
}

void PellowmarModel::refitOverlay()
{
    followTick();
    if (!state().located || !state().publication)
        return;
    if (const auto fitted = fitPublished(bindings_); fitted && services_.presentOverlay)
        makeOverlayPanel(fitted->frame.origin);
}

} // namespace pellowmar
