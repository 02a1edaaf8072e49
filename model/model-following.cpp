// Laying the stage over the widgets a locate run confirmed, and the timer
// that keeps watching them afterwards.
#include "model/pellowmar-model.h"

#include "detection/gallery-alignment-error.h"
#include "detection/publication-lookups.h"
#include "model/model-state.h"
#include "performance/performer-runtime.h"
#include "stage/stage-player.h"
#include "stage/stage-player-clock.h"
#include "store/published-desktop.h"

#include <QPointer>

namespace pellowmar {

namespace {

// How often the widgets are looked at: often while they move or are covered,
// rarely while they stand still.
constexpr double followIntervalActive = 1;
constexpr double followIntervalIdle = 5;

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
        throw GalleryAlignmentError(GalleryAlignmentError::Covered {});

    displayID_ = display;
    bindings_ = grid.tiles;
    hostWindows_ = windows.hostWindows;
    // The same publication at the same place keeps the round that is playing.
    if (stageRevision_ != publication.revision || desktop_->composition() != composition
        || !geometriesMatch(desktop_->geometry(), fitted.geometry))
        desktop_->setStage(composition, fitted.geometry);
    stageRevision_ = publication.revision;

    setMoving(false);
    setOccluded(false);
    pendingFrames_.reset();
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
    const double interval = state().moving || state().occluded ? followIntervalActive : followIntervalIdle;
    if (followTimer_ && followInterval_ == interval)
        return;
    followInterval_ = interval;
    QPointer<PellowmarModel> weak(this);
    // The clock's timers fire once: each firing arms the next before it ticks.
    auto fire = std::make_shared<std::function<void()>>();
    *fire = [weak, fire = std::weak_ptr<std::function<void()>>(fire)] {
        if (!weak)
            return;
        if (auto again = fire.lock())
            weak->followTimer_ = weak->clock_->scheduleOnce(weak->followInterval_, *again);
        weak->followTick();
    };
    followTimer_ = clock_->scheduleOnce(interval, [fire] { (*fire)(); });
}

void PellowmarModel::resumeStage(bool restart)
{
    const ModelState& s = state();
    if (!s.located || s.moving || s.occluded || !systemActive_ || s.layoutReviewRequired || layoutChangePending())
        return;
    desktop_->setPlaying(true, restart);
    // The overlay panel is shown here once it exists.
}

} // namespace pellowmar
