// The locate run: finds the numbered widgets on the desktop, publishes the
// arrangement in the order they stand, waits until every widget has drawn it,
// confirms the scenes with a second capture and hands the result to the stage
// placement. Only one run is current; a run replaced or cancelled drops its
// results without touching the model.
#include "model/pellowmar-model.h"

#include "base/async-cancellation.h"
#include "base/async-worker.h"
#include "content-store/content-library.h"
#include "content/performer-directory.h"
#include "detection/publication-lookups.h"
#include "detection/scene-tiles.h"
#include "detection/widget-inventory.h"
#include "model/content-hooks.h"
#include "model/draft-editing.h"
#include "model/error-description.h"
#include "model/flow-error.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/user-settings.h"
#include "performance/document-performer.h"
#include "stage/scene-assets.h"
#include "store/defaults.h"
#include "store/published-desktop.h"
#include "store/widget-receipt.h"
#include "text/copy.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace pellowmar {

using namespace std::chrono_literals;

namespace {

// Pause between two receipt reads in pollReceipts while the widgets' receipts do not yet match the
// located tiles.
constexpr auto receiptInterval = 750ms;
// Extra wait after the receipts match the tiles before the run goes on to the scene capture. When
// no receipt attempts are configured, it is the whole wait.
constexpr auto receiptSettle = 450ms;
// Launch retries wait this long, one after the other; then they stop.
constexpr std::chrono::seconds launchRetryDelays[] = {30s, 120s, 300s};

// Placement and Content runs publish the pending composition; every other reason re-checks the
// composition already published.
bool publishes(const LocateKind& kind)
{
    return kind.reason == LocateReason::Placement || kind.reason == LocateReason::Content;
}

// Narrows the configured slot numbers to int and drops duplicates. The set is ordered, so {3, 1,
// 3} becomes {1, 3}.
std::set<int> slotSet(const std::vector<std::int64_t>& configured)
{
    std::set<int> set;
    for (const std::int64_t slot : configured)
        set.insert(static_cast<int>(slot));
    return set;
}

// The slot order the publication reports; pollReceipts lists unread slots in this order.
std::vector<std::int64_t> identityOrder(const PublishedDesktop& publication) { return publication.effectiveOrder(); }

// The scenes to publish: the composition's, except that a story performer's
// swap pair exchanged on the desktop keeps the exchange.
std::vector<std::int64_t> alignScenes(const DesktopComposition& composition, bool publishing,
    const std::optional<PublishedDesktop>& publication, const std::vector<std::int64_t>& order)
{
    // A publishing run takes the composition's scenes as they stand.
    if (publishing)
        return composition.scenes;
    const auto performer = PerformerDirectory::performer(composition.performer);
    // Nothing can have been exchanged in any of these cases, so the composition's scenes stand: no
    // story performer, no swap pairs, nothing published, or a publication on another grid.
    if (!performer || !performer->story || performer->story->pairs.empty() || !publication
        || publication->composition.grid != composition.grid)
        return composition.scenes;
    // Builds the scene each slot shows, in the desktop's identity order; a slot without a
    // published scene gives -1. For example, order {2, 1} with scenes {1: 10, 2: 11} gives {11,
    // 10}.
    const auto bySlot = publication->sceneBySlot();
    std::vector<std::int64_t> shown;
    shown.reserve(order.size());
    for (const std::int64_t slot : order) {
        const auto found = bySlot.find(slot);
        shown.push_back(found == bySlot.end() ? -1 : found->second);
    }
    // The story receives its own scenes, the shown list and the composition's scenes, and returns
    // the scene list to publish.
    return performer->story->alignedScenes(performer->story->scenes, shown, composition.scenes);
}

bool keepsPublication(const std::optional<PublishedDesktop>& publication, const DesktopComposition& composition,
    const std::vector<std::int64_t>& scenes, const std::vector<std::int64_t>& order)
{
    // True only when performer, grid, scenes and widget order all equal the current publication's.
    // In that case runLocate reuses it instead of publishing a new revision.
    return publication && publication->composition.performer == composition.performer
        && publication->composition.grid == composition.grid && publication->composition.scenes == scenes
        && publication->effectiveOrder() == order;
}

GalleryAlignmentError alignmentError(GalleryAlignmentError::Case reason) { return GalleryAlignmentError(std::move(reason)); }

} // namespace

// State one run carries through its awaits. The flow from operation_.start() marks it current. The
// token is filled in once the task starts. The bindings are those held before the run began.
struct PellowmarModel::LocateRun {
    Flow flow;
    CancellationToken token;
    DesktopComposition composition;
    // Used to check for covering windows before the first capture. If the run fails only on cover,
    // endFailedRun restores them for following.
    std::vector<TileMatch> previousBindings;
    bool publishing = false;
    LocateKind kind;
    // The page the run replaced with the progress page, if any.
    std::optional<AppPage> replacedPage;

    // Throws CancelledError when the run was cancelled or replaced: a
    // replaced run ends without writing anything.
    void checkpoint(const FlowSlot& operation) const
    {
        token.throwIfCancelled();
        // A token that is not cancelled still loses to a newer run, because operation_ counts only
        // the latest flow as current.
        if (!operation.isCurrent(flow))
            throw CancelledError();
    }
};

// Decides from the model state whether a run may start, resets the detection state and starts
// runLocate as a task. Each early return before task_.cancel() leaves any earlier run going.
void PellowmarModel::locate(LocateKind kind)
{
    const ModelState& s = state();
    const bool publishing = publishes(kind);
    DesktopComposition composition;
    if (!publishing) {
        // A re-check works on the published composition; a layout change waiting to be applied
        // blocks it with a hint.
        if (layoutChangePending()) {
            hideOverlay();
            showNotice(stdText(applyHint()));
            return;
        }
        // With nothing published there is nothing to find, so the desktop page opens.
        if (!s.publication) {
            openPage(AppPage::Desktop);
            return;
        }
        composition = s.publication->composition;
    } else {
        if (!s.pendingComposition) {
            openPage(AppPage::Desktop);
            return;
        }
        composition = *s.pendingComposition;
    }
    // An invalid composition fails as Unsupported through handleFlowFailure: a Launch run
    // schedules a retry, a Monitor run stays quiet, and the rest show the error page.
    if (!composition.isValid()) {
        handleFlowFailure(kind, std::make_exception_ptr(alignmentError(GalleryAlignmentError::Unsupported {})));
        return;
    }
    // A pending composition must be placed before the published one is checked again, so the
    // placement guide shows instead.
    if (!publishing && s.pendingComposition) {
        showPlacementGuide();
        return;
    }
    // A publication must match the applied draft, except during an automatic upgrade replacement.
    if (publishing && !automaticUpgradeReplacement_ && !draftMatches(s.draft, composition)) {
        openPage(AppPage::Desktop);
        showNotice(Copy::text("请先应用当前搭配，再按指引摆放。", s.language));
        return;
    }

    // Kept for the run: the covered check and the recovery in endFailedRun both use the bindings
    // held at this point.
    std::vector<TileMatch> previousBindings = bindings_;
    hideOverlay();
    setLocated(false);
    stopFollowing();

    // Without screen capture access the widgets cannot be seen, so the model is marked for
    // relocation. A non-launch run is kept in pendingKind_ for the permission page.
    const bool allowed = services_.screenCapture && services_.screenCapture();
    setPermission(allowed);
    if (!allowed) {
        setNeedsRelocation(true);
        // At launch the permission page is not forced on the user.
        if (kind.reason == LocateReason::Launch)
            return;
        pendingKind_ = kind;
        setPermissionDenied(false);
        openPage(AppPage::Permission);
        return;
    }

    // The previous task is cancelled here; operation_.start() below also makes its flow stale, so
    // only the new run is current.
    task_.cancel();
    setBusy(true);
    setFailure(std::nullopt);
    setLastKind(kind);
    pendingKind_.reset();
    setReadCount(0);
    setDetectionStep(DetectionStep::Inventory);
    setDetectionIdentities({});
    setIdentifiedSlots({});
    setConfirmedScenes({});
    // One widget per grid cell: a 3×4 grid expects 12.
    setDetectionTotal(composition.grid.rows * composition.grid.columns);
    setFrequencyMenu(false);
    setDialog(std::nullopt);
    const AppPage page = state().page;
    std::optional<AppPage> replacedPage;
    // Only error pages and user-started Relocate or Placement runs swap in the progress page. The
    // replaced page is kept so that a failed background run can bring it back.
    if (page == AppPage::SyncError || page == AppPage::LocateError || kind.reason == LocateReason::Relocate
        || kind.reason == LocateReason::Placement) {
        replacedPage = page;
        setPage(AppPage::Locating);
    }

    LocateRun run {
        operation_.start(), {}, std::move(composition), std::move(previousBindings), publishing, kind, replacedPage};
    // The task holds only a weak pointer. If the model is gone before the task runs, the task ends
    // without touching it.
    QPointer<PellowmarModel> weak(this);
    task_ = FlowTask::start([weak, run = std::move(run)](CancellationToken token) mutable -> QCoro::Task<> {
        if (!weak)
            co_return;
        // The token exists only once the task starts, so it is filled into the run here.
        run.token = token;
        co_await weak->runLocate(std::move(run));
    });
}

// Runs inventory, identities, receipts and scenes in that order, then places the stage. Any
// exception, cancellation included, is caught and passed once to endFailedRun.
QCoro::Task<> PellowmarModel::runLocate(LocateRun run)
{
    QPointer<PellowmarModel> self(this);
    // Every wait below may outlive the model: after each one the run ends at
    // once when the model is gone.
    std::exception_ptr failure;
    try {
        const int rows = run.composition.grid.rows;
        const int columns = run.composition.grid.columns;

        // Inventory.
        auto widgets = co_await services_.inventory(run.token);
        if (!self)
            co_return;
        // These configured slots are the reference; the second inventory after the receipts must
        // give the same list.
        const std::vector<std::int64_t> configured = validateInventory(widgets, rows, columns);
        run.checkpoint(operation_);
        std::vector<int> identities(configured.begin(), configured.end());
        setDetectionIdentities(identities);
        setDetectionStep(DetectionStep::Identities);
        const std::set<int> expected = slotSet(configured);

        // Identities.
        if (!run.previousBindings.empty()) {
            const GalleryWindowState before = services_.windows(run.previousBindings);
            if (before.matches && before.covered)
                throw alignmentError(GalleryAlignmentError::Covered {*before.matches});
        }
        hideOverlay();
        const Flow flow = run.flow;
        const CancellationToken token = run.token;
        // Progress callbacks capture the flow and token by value, so applyScanProgress ignores a
        // report that arrives after the run was replaced or cancelled.
        auto progressFor = [self, flow, token, expected](bool scenes) {
            return [self, flow, token, expected, scenes](const GalleryScanProgress& progress) {
                if (self)
                    self->applyScanProgress(flow, token, progress, scenes, expected);
            };
        };
        // The first capture has no reference scenes; it finds which widget stands in which cell.
        const GalleryCapture first
            = co_await services_.locate(run.composition.grid, configured, std::nullopt, progressFor(false), run.token);
        if (!self)
            co_return;
        run.checkpoint(operation_);
        const GalleryGrid& gridA = first.grid;
        setIdentifiedSlots(slotSet(gridA.identityOrder));

        // Receipts.
        const auto& current = state().publication;
        const std::vector<std::int64_t> scenes
            = alignScenes(run.composition, run.publishing, current, gridA.identityOrder);
        PublishedDesktop publication;
        // Reusing the current publication keeps its revision, so widgets already showing it can
        // skip the reload below.
        if (keepsPublication(current, run.composition, scenes, gridA.identityOrder)) {
            publication = *current;
        } else {
            PublishedDesktop fresh;
            fresh.revision = Uuid::random();
            fresh.composition = {run.composition.performer, run.composition.grid, scenes};
            fresh.date = Date::now();
            fresh.schema = PublishedDesktop::currentSchema;
            fresh.widgetOrder = gridA.identityOrder;
            // The store's returned publication, not the fresh value, is what the run keeps and
            // shows.
            publication = store_.publish(fresh);
        }
        setPublication(publication);

        // The draft follows the publication after a publish, or when the story exchange changed
        // the scenes, so the editor shows what stands on the desktop.
        if (!automaticUpgradeReplacement_ && (run.publishing || scenes != run.composition.scenes)) {
            const DesktopDraft old = state().draft;
            setDraft(draftShowing(publication.composition));
            draftDidChange(old);
        }

        // Only a re-check whose scenes are unchanged, and whose live receipts already fit the
        // tiles, skips the reload.
        const bool unchanged = !run.publishing && scenes == run.composition.scenes
            && receiptsMatchTiles(liveReceipts(publication), gridA.tiles);
        // A reload the host never takes fails the run with the host's error:
        // no receipt would come, and the page says why.
        if (!unchanged && services_.reloadWidgets) {
            co_await services_.reloadWidgets(run.token);
            if (!self)
                co_return;
            run.checkpoint(operation_);
        }
        setDetectionStep(DetectionStep::Receipts);

        const std::vector<WidgetReceipt> receipts = co_await pollReceipts(run, publication, gridA.tiles);
        if (!self)
            co_return;

        // Scenes.
        widgets = co_await services_.inventory(run.token);
        if (!self)
            co_return;
        if (validateInventory(widgets, rows, columns) != configured)
            throw alignmentError(GalleryAlignmentError::Changed {});
        run.checkpoint(operation_);
        // Drawn from the scene pictures, which are decoded on a content
        // worker.
        auto drawReferences = [assets = assets_, sceneBySlot = publication.sceneBySlot()] {
            return sceneReferences(*assets, sceneBySlot);
        };
        auto drawn = co_await runOnContentWorker(run.token, std::move(drawReferences));
        if (!self)
            co_return;
        run.checkpoint(operation_);
        ReferenceTiles references;
        // Slot keys are narrowed to int to match the configured slots handed to the capture.
        for (auto& [slot, tile] : drawn)
            references.emplace(static_cast<int>(slot), std::move(tile));
        setDetectionStep(DetectionStep::Scenes);
        // Covering windows are checked again, this time over the tiles the first capture found.
        if (!gridA.tiles.empty()) {
            const GalleryWindowState before = services_.windows(gridA.tiles);
            if (before.matches && before.covered)
                throw alignmentError(GalleryAlignmentError::Covered {*before.matches});
        }
        hideOverlay();
        const GalleryCapture second = co_await services_.locate(
            run.composition.grid, configured, std::move(references), progressFor(true), run.token);
        if (!self)
            co_return;
        // The second capture must find the same widgets in the same order, or the run fails as
        // Changed. The receipts read earlier must still match the new tiles, or it fails as Size.
        if (second.grid.identityOrder != gridA.identityOrder)
            throw alignmentError(GalleryAlignmentError::Changed {});
        if (!receiptsMatchTiles(receipts, second.grid.tiles))
            throw alignmentError(GalleryAlignmentError::Size {});
        run.checkpoint(operation_);

        // Stage.
        placeStage(publication, second.grid, second.displayID);

        // Completion.
        run.checkpoint(operation_);
        // With the stage placed, the pending composition is consumed in both the store and the
        // state.
        store_.removePendingComposition();
        setPendingComposition(std::nullopt);
        // An automatic upgrade replacement ends here: its recovery record is cleared, and unused
        // performers are pruned in a task nobody awaits.
        if (automaticUpgradeReplacement_) {
            store_.clearUpgradeRecovery();
            automaticUpgradeReplacement_ = false;
            if (library_ && content_) {
                FlowTask::start([content = content_](CancellationToken) -> QCoro::Task<> {
                    try {
                        co_await content->pruneUnusedPerformers();
                    } catch (const std::exception&) {
                        // Pruning is housekeeping; the next change tries again.
                    }
                });
            }
        } else if (run.publishing) {
            store_.clearRetainedPending();
        }
        releaseUnusedPerformers();
        // Every slot from the first capture counts as confirmed on success, whatever the last
        // progress report held.
        setConfirmedScenes(slotSet(gridA.identityOrder));
        setDetectionStep(DetectionStep::Complete);
        completeLocate(run.kind, publication);
        // Busy is cleared here only on success; a failed or cancelled run clears it in
        // endFailedRun.
        setBusy(false);
        co_return;
    } catch (...) {
        // The exception is kept and handled once, after the try, whether it is a cancellation or a
        // failure.
        failure = std::current_exception();
    }
    // With the model gone, nothing is left to update.
    if (self)
        endFailedRun(run, failure);
}

// Reads the receipts up to receiptAttempts times, receiptInterval apart, and returns once they
// match the tiles. When the last attempt still does not match, it throws.
QCoro::Task<std::vector<WidgetReceipt>> PellowmarModel::pollReceipts(
    const LocateRun& run, const PublishedDesktop& publication, const std::vector<TileMatch>& tiles)
{
    QPointer<PellowmarModel> self(this);
    const int attempts = services_.receiptAttempts;
    auto sleep = services_.sleep;
    const CancellationToken token = run.token;
    // With no attempts configured, no receipt is read: the run waits receiptSettle and receives an
    // empty list.
    if (attempts <= 0) {
        co_await sleep(receiptSettle, token);
        co_return std::vector<WidgetReceipt> {};
    }
    const std::size_t cells = static_cast<std::size_t>(publication.composition.grid.rows)
        * static_cast<std::size_t>(publication.composition.grid.columns);
    for (int attempt = 1;; ++attempt) {
        token.throwIfCancelled();
        std::vector<WidgetReceipt> receipts = liveReceipts(publication);
        setReadCount(static_cast<int>(receipts.size()));
        if (receiptsMatchTiles(receipts, tiles)) {
            co_await sleep(receiptSettle, token);
            co_return receipts;
        }
        // On the last attempt, a receipt for every cell that still does not match means a size
        // mismatch. Fewer receipts mean some widgets never read the publication. For example,
        // order {1, 2, 3} with receipts from 1 and 3 throws notRead {2}.
        if (attempt >= attempts) {
            if (receipts.size() == cells)
                throw alignmentError(GalleryAlignmentError::Size {});
            std::set<std::int64_t> read;
            for (const WidgetReceipt& receipt : receipts)
                read.insert(receipt.slot);
            std::vector<int> missing;
            for (const std::int64_t slot : identityOrder(publication))
                if (!read.contains(slot))
                    missing.push_back(static_cast<int>(slot));
            throw FlowError::notRead(std::move(missing));
        }
        co_await sleep(receiptInterval, token);
        // The model may be gone after the sleep; ending as cancelled lets runLocate return without
        // touching it.
        if (!self)
            throw CancelledError();
    }
}

std::vector<WidgetReceipt> PellowmarModel::liveReceipts(const PublishedDesktop& publication) const
{
    // Receipts are read against the publication and the library's live version, or against no
    // version when there is no library.
    return readReceipts(store_, publication, library_ ? library_->liveVersion() : std::nullopt);
}

// Drops reports from a stale or cancelled run and narrows the rest to the expected slots. Both
// sets are ordered, as set_intersection needs. For example, identified {1, 2, 7} with expected {1,
// 2, 3} shows {1, 2}.
void PellowmarModel::applyScanProgress(const Flow& flow, const CancellationToken& token,
    const GalleryScanProgress& progress, bool scenes, const std::set<int>& expected)
{
    if (!operation_.isCurrent(flow) || token.isCancelled())
        return;
    std::set<int> identified;
    std::ranges::set_intersection(progress.identified, expected, std::inserter(identified, identified.end()));
    setIdentifiedSlots(std::move(identified));
    // Scene confirmations are reported only for the second capture.
    if (scenes) {
        std::set<int> confirmed;
        std::ranges::set_intersection(progress.scenes, expected, std::inserter(confirmed, confirmed.end()));
        setConfirmedScenes(std::move(confirmed));
    }
}

// A cancelled run only finishes its flow, if that flow is still current. Any other error is
// reported only by the current run.
void PellowmarModel::endFailedRun(const LocateRun& run, std::exception_ptr error)
{
    bool cancelled = false;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        cancelled = true;
    } catch (...) {
    }
    if (!cancelled) {
        // A replaced run reports nothing, because the newer run owns the page and the failure
        // state.
        if (!operation_.isCurrent(run.flow))
            return;
        handleFlowFailure(run.kind, error);
        // A launch retry or a monitor run leaves the page to its caller, but
        // one that began on an error page showed the progress page since:
        // with nothing running any more, the page the user saw comes back.
        const bool leavesPage = run.kind.reason == LocateReason::Launch || run.kind.reason == LocateReason::Monitor;
        if (leavesPage && run.replacedPage && state().page == AppPage::Locating)
            setPage(*run.replacedPage);
        // A check that failed only because windows covered the widgets is
        // not the end of it: the stage placed before is followed again, where
        // the widgets are seen uncovered; without one, the widgets found under
        // the cover are watched and checked again once uncovered.
        const std::optional<FlowFailure>& failure = state().failure;
        if (const auto covered = failure ? failure->coveredTiles() : std::nullopt) {
            // A re-check of the published desktop with earlier bindings restores them and follows
            // them. Otherwise the covered tiles are watched until uncovered, or the previous
            // bindings when the error named no tiles.
            if (!run.publishing && !state().pendingComposition && !run.previousBindings.empty()) {
                bindings_ = run.previousBindings;
                startFollowing();
            } else {
                checkAgainWhenUncovered(covered->empty() ? run.previousBindings : *covered, run.kind);
            }
        }
    }
    // A run that was replaced finds another flow current and leaves busy to that run.
    if (operation_.isCurrent(run.flow)) {
        operation_.finish(run.flow);
        setBusy(false);
    }
}

void PellowmarModel::completeLocate(LocateKind kind, const PublishedDesktop& publication)
{
    // A pending placement stored for this very revision is done now, so its setting is removed.
    if (settings::pendingPlacement.stored(*defaults_) == publication.revision.toString())
        defaults_->remove(settings::pendingPlacement.key);
    const UILanguage language = state().language;
    // The stage resumes only while it is live.
    auto resume = [this] {
        if (state().live)
            resumeStage(false);
    };
    switch (kind.reason) {
    case LocateReason::Resume:
        resume();
        setPage(AppPage::Desktop);
        break;
    // A run that started on an error page showed the progress page since;
    // with the widgets found, the main page takes its place.
    case LocateReason::Launch:
        resume();
        if (state().page == AppPage::Locating)
            setPage(AppPage::Desktop);
        break;
    case LocateReason::Monitor:
        resume();
        if (state().page == AppPage::LocateError || state().page == AppPage::Locating)
            setPage(AppPage::Desktop);
        break;
    case LocateReason::Content:
    case LocateReason::Placement:
        setPage(AppPage::Desktop);
        resume();
        showNotice(Copy::text("已应用到桌面", language));
        break;
    // Relocate returns to the page it was called from, Settings or Desktop.
    case LocateReason::Relocate:
        resume();
        setPage(kind.returnPage);
        showNotice(Copy::text("位置已更新", language));
        break;
    }
}

// Maps the error to a FlowFailure. Unread widgets lead to the sync error page; every other error
// leads to the locate error page. Either way the widgets are marked for relocation.
void PellowmarModel::handleFlowFailure(LocateKind kind, std::exception_ptr error)
{
    hideOverlay();
    setLocated(false);
    setMoving(false);
    setNeedsRelocation(true);

    const UILanguage language = state().language;
    FlowFailure failure;
    AppPage page = AppPage::LocateError;
    try {
        std::rethrow_exception(error);
    } catch (const FlowError& notRead) {
        failure.reason = FlowFailure::NotRead {notRead.slotList()};
        page = AppPage::SyncError;
    } catch (const PerformerGeometryError& geometry) {
        failure.reason = FlowFailure::Other {Copy::text(geometry.refusal(), language)};
    } catch (const GalleryAlignmentError& alignment) {
        failure.reason = alignment;
    } catch (const std::exception& other) {
        failure.reason = FlowFailure::Other {errorDescription(other, language, "locating the widgets")};
    } catch (...) {
        failure.reason = FlowFailure::Other {};
    }
    setFailure(std::move(failure));

    // Launch failures retry later without a page change, Monitor failures stay quiet, and every
    // other reason shows the error page and raises the window.
    switch (kind.reason) {
    case LocateReason::Launch:
        scheduleLaunchRetry();
        break;
    case LocateReason::Monitor:
        break;
    default:
        setPage(page);
        if (bringWindowToFront_)
            bringWindowToFront_();
        break;
    }
}

// Picks the next delay from launchRetryDelays by retries_. For example, retries_ 0 waits 30s and 2
// waits 300s; at 3 nothing is scheduled.
void PellowmarModel::scheduleLaunchRetry()
{
    // An earlier pending retry is cancelled, so at most one retry waits.
    retryTimer_.cancel();
    retryTimer_ = {};
    if (retries_ < 0 || retries_ >= static_cast<int>(std::size(launchRetryDelays)) || !services_.sleep)
        return;
    const auto delay = launchRetryDelays[retries_];
    QPointer<PellowmarModel> weak(this);
    retryTimer_ = FlowTask::start([weak, sleep = services_.sleep, delay](CancellationToken token) -> QCoro::Task<> {
        co_await sleep(delay, token);
        // A wait that was cancelled, or whose model is gone, starts nothing.
        if (weak && !token.isCancelled())
            weak->retryLaunchLocate();
    });
}

void PellowmarModel::retryLaunchLocate()
{
    const ModelState& s = state();
    // The retry runs only if relocation is still needed, the stage is live and not busy, something
    // is published and capture is allowed. A retry skipped here schedules no further retry.
    if (!s.needsRelocation || !s.live || s.busy || !s.publication || !services_.screenCapture
        || !services_.screenCapture())
        return;
    // Counted before the run, so that its failure picks the next delay.
    ++retries_;
    locate(LocateKind::of(LocateReason::Launch));
}

// Asks the host to reload the widgets in a task nobody holds or cancels. Failures are only logged,
// and cancellation is ignored.
void PellowmarModel::reloadWidgetsSoon()
{
    if (!services_.reloadWidgets)
        return;
    // Held by nobody: the delivery ends by itself, within its bounds.
    FlowTask::start([reload = services_.reloadWidgets](CancellationToken token) -> QCoro::Task<> {
        try {
            co_await reload(std::move(token));
        } catch (const CancelledError&) {
        } catch (const std::exception& error) {
            qWarning("widget host: the widgets could not be reloaded: %s", error.what());
        }
    });
}

// Re-checks the published desktop, refusing when nothing is published or when the draft has
// unapplied changes. The run returns to Settings when started there, otherwise to Desktop.
void PellowmarModel::relocate()
{
    const ModelState& s = state();
    if (!s.publication) {
        showNotice(Copy::text("还没有布置小组件", s.language));
        return;
    }
    if (hasUnappliedChanges()) {
        openPage(AppPage::Desktop);
        showNotice(Copy::text("搭配已修改，请应用并检测当前方案。", s.language));
        return;
    }
    locate(LocateKind::relocate(s.page == AppPage::Settings ? AppPage::Settings : AppPage::Desktop));
}

} // namespace pellowmar
