// Choosing a performer (picker, link) and loading a downloaded performer's
// files and sprites in the background, with progress, cancellation and load
// errors. A load that finishes after a newer choice is dropped.
#include "model/pellowmar-model.h"

#include "base/async-worker.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/version-index.h"
#include "model/content-hooks.h"
#include "model/draft-editing.h"
#include "model/error-description.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/updater-hooks.h"
#include "model/view-pictures.h"
#include "performance/performer-runtime.h"
#include "stage/cast-loading.h"
#include "stage/stage-player.h"
#include "text/copy.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace pellowmar {

// Handles choosing a performer, either from the picker dialog or directly, and loading the chosen
// performer's files and sprites in a background coroutine. selectPerformer checks the busy flag,
// the list of performers awaiting an update and whether the performer supports the grid. It then
// either holds the choice in the picker, which confirmPickedPerformer later reselects, or cancels
// any running load, applies the performer to the draft and calls loadCurrentPerformerIfNeeded.
// That call starts a new flow from performerRequest_ and runs loadPerformer, which installs the
// content, loads the cast on a content worker, stores the materials and applies the performer
// again. Progress and failures reach the model only while their flow is still current.
void PellowmarModel::noticePerformerNeedsUpdate()
{
    showNotice(Copy::text("更新 pellowmar 后即可使用这位出演", state().language));
    // updater_ may be null; the notice is shown either way.
    if (updater_)
        updater_->checkForUpdates();
}

void PellowmarModel::selectPerformer(const QString& performer) { selectPerformer(stdText(performer)); }

void PellowmarModel::selectPerformer(const std::string& id)
{
    const ModelState& s = state();
    // While busy, every choice is ignored without any notice.
    if (s.busy)
        return;
    // Performers awaiting an update are matched by id. Choosing one shows the update notice and
    // may start an update check instead of switching performers.
    if (std::any_of(s.awaitingUpdate.begin(), s.awaitingUpdate.end(), [&id](const Performer& p) { return p.id == id; })) {
        noticePerformerNeedsUpdate();
        return;
    }
    const auto performer = listedPerformer(id);
    // A performer fits when it is listed and it has a story or an openingGrid, or it lists the
    // draft's valid grid among its layouts. For example, a 2 x 3 draft fits a performer whose
    // layouts contain 2 x 3. An unlisted id never fits.
    const bool gridFits = performer
        && (performer->story || performer->openingGrid
            || (s.draft.grid.isValid() && performer->layouts.contains(s.draft.grid)));
    if (!gridFits) {
        showNotice(Copy::text("出演不支持这个排列", s.language));
        return;
    }
    // With the picker open, the choice is only held as the picker's selection; nothing is applied
    // or loaded until confirmPickedPerformer runs.
    if (currentDialog() == AppDialog::Performers) {
        setPickerPerformer(performer);
        return;
    }
    // Any running load is cancelled before the draft changes to the new performer.
    cancelPerformerLoad();
    applyPerformer(*performer);
    // Starts a load only if the new performer's cast and scene files are not ready yet.
    loadCurrentPerformerIfNeeded();
}

void PellowmarModel::confirmPickedPerformer()
{
    // Needs the picker to be the open dialog and to hold a choice.
    if (state().busy || currentDialog() != AppDialog::Performers || !state().pickerPerformer)
        return;
    // The id is copied out before the picker selection is cleared on the next lines.
    const std::string id = state().pickerPerformer->id;
    // The dialog is closed first so that selectPerformer takes its apply-and-load path instead of
    // holding the choice in the picker again.
    setDialog(std::nullopt);
    setPickerPerformer(std::nullopt);
    selectPerformer(id);
}

void PellowmarModel::openPerformerPicker()
{
    if (state().busy)
        return;
    // Opening the picker cancels a running load; loadCurrentPerformerIfNeeded also does nothing
    // while a dialog is open.
    cancelPerformerLoad();
    // Preselects the draft's performer, or nothing when that performer is not listed.
    setPickerPerformer(listedPerformer(state().draft.performer));
    setFrequencyMenu(false);
    setDialog(AppDialog::Performers);
}

void PellowmarModel::showRefusedPerformer(const std::string& id, std::exception_ptr failure)
{
    const auto performer = listedPerformer(id);
    // A failure is shown only for the draft's own listed performer, and only when no load is
    // running and its scene files are not ready. Anything else is dropped.
    if (!failure || !performer || state().draft.performer != id || performerTask_.isRunning() || sceneFilesReady())
        return;
    try {
        // Rethrowing is how the stored exception is read. A failure not derived from
        // std::exception falls to the empty handler below and shows nothing.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // A failed load's state: the performer stays shown with its error,
        // and Retry loads it again.
        setLoadingPerformer(*performer);
        setPerformerProgress(0);
        setPerformerLoadError(errorDescription(error, state().language, "downloading the performer at launch"));
        touch();
    } catch (...) {
    }
}

void PellowmarModel::applyPerformer(const Performer& performer)
{
    setPerformerLoadError(std::nullopt);
    setLoadingPerformer(std::nullopt);
    // The draft is copied, changed by switchPerformer and handed back whole through assignDraft.
    DesktopDraft draft = state().draft;
    switchPerformer(draft, performer);
    assignDraft(std::move(draft));
    // Runs only after the draft already names the new performer.
    releaseUnusedPerformers();
    try {
        store_.saveSelection(performer.id);
    } catch (const std::exception&) {
        // The selection is only a hint for the next launch.
    }
    // A story performer gets one of two notices, chosen by whether its story's pairs list is
    // empty.
    if (performer.story) {
        showNotice(Copy::text(performer.story->pairs.empty() ? "故事的场景与顺序已固定" : "拖动带 ⇄ 的两格互换顺序，其他格固定",
            state().language));
    }
}

void PellowmarModel::loadCurrentPerformerIfNeeded()
{
    // Returns early while a dialog is open, while busy, when the draft's performer is not listed,
    // while a load runs, when the files are already ready, or when there is no library or no
    // content hooks.
    if (currentDialog() || state().busy || currentPerformerUnavailable() || performerTask_.isRunning()
        || sceneFilesReady() || !library_ || !content_)
        return;
    const Performer performer = currentPerformerValue();
    // Starting a flow makes it the current request; isCurrent checks against it later let the
    // results of older flows be dropped.
    const Flow flow = performerRequest_.start();
    setLoadingPerformer(performer);
    setPerformerProgress(0);
    setPerformerLoadError(std::nullopt);
    // The task captures a QPointer, so if the model is destroyed before the task runs, the
    // coroutine does nothing.
    QPointer<PellowmarModel> weak(this);
    // The task's own token is not used; cancellation reaches loadPerformer through flow.
    performerTask_ = FlowTask::start([weak, performer, flow](CancellationToken) -> QCoro::Task<> {
        if (weak)
            co_await weak->loadPerformer(performer, flow);
    });
    touch();
}

QCoro::Task<> PellowmarModel::loadPerformer(Performer performer, Flow flow)
{
    // Everything this flow needs after a suspension is held here, and `this`
    // only through the guard.
    QPointer<PellowmarModel> weak(this);
    ContentLibrary* library = library_;
    std::shared_ptr<ContentHooks> content = content_;
    std::shared_ptr<const VersionIndex> version;
    try {
        // Waits for a turn at the library's transfers. The Hold is taken after the wait and lives
        // until this try block ends.
        co_await library->transfers().enter();
        ContentTransfers::Hold hold(library->transfers());
        // Checked again after the wait, so a flow cancelled while waiting does not start
        // installing.
        flow.throwIfCancelled();
        auto progress = [weak, flow](double fraction) {
            // From any thread: the model hears of it on the main thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, flow, fraction] {
                    // Progress only rises. For example, a fraction of 0.4 arriving after 0.6
                    // leaves 0.6 shown. A stale flow's progress is ignored.
                    if (weak && weak->performerRequest_.isCurrent(flow))
                        weak->setPerformerProgress(std::max(weak->state().performerProgress, fraction));
                },
                Qt::QueuedConnection);
        };
        version = co_await content->installPerformer(performer, std::move(progress), flow.token);
    } catch (const CancelledError&) {
        // A cancelled flow ends without touching the model.
        co_return;
    } catch (const ContentError& error) {
        if (weak)
            weak->performerLoadFailed(flow, error, error.kind() == ContentError::Kind::refused);
        co_return;
    } catch (const std::exception& error) {
        if (weak)
            weak->performerLoadFailed(flow, error, false);
        co_return;
    }

    try {
        // From the version's index files as the install read them.
        auto work = [version, id = performer.id] { return loadCastOnly(*version, std::set<std::string> {id}); };
        // The cast is loaded off the main thread; its result is examined here after the co_await.
        const Cast loaded = co_await runOnContentWorker(flow.token, std::move(work));
        if (!weak)
            co_return;
        // The install may have brought pictures that were missing before.
        weak->pictures_->retryMissing();
        // A cancelled flow throws CancelledError, which the handler below swallows. A flow that is
        // no longer current returns. Either way, the state set by the newer choice is left
        // untouched.
        flow.throwIfCancelled();
        if (!weak->performerRequest_.isCurrent(flow))
            co_return;
        const auto pair = std::find_if(loaded.begin(), loaded.end(),
            [&performer](const auto& entry) { return entry.first.id == performer.id; });
        // A cast with no entry for this id is treated as invalid content and goes to
        // performerLoadFailed like any other failure.
        if (pair == loaded.end())
            throw ProductError::invalidContent();
        const HeroMaterials materials {pair->second};
        // The same materials go into both the model's cast and the desktop's cast.
        weak->cast_.insert_or_assign(performer.id, materials);
        weak->desktop_->cast().insert_or_assign(performer.id, materials);
        // The hero sprite is handed over only when the performer's directory runtime provides
        // activateSprite.
        if (const auto runtime = performerDirectoryRuntime(performer.id); runtime && runtime->activateSprite)
            runtime->activateSprite(*materials.hero);
        // The task is cleared before applying, so later checks of performerTask_.isRunning(), such
        // as in canStartApply, see no load running.
        weak->performerTask_ = {};
        weak->setLoadingPerformer(std::nullopt);
        // Applying after the load puts the performer into the draft and clears its error and
        // loading state.
        weak->applyPerformer(performer);
    } catch (const CancelledError&) {
    } catch (const std::exception& error) {
        if (weak)
            weak->performerLoadFailed(flow, error, false);
    }
}

void PellowmarModel::performerLoadFailed(const Flow& flow, const std::exception& error, bool refused)
{
    // Failures of a stale or cancelled flow are dropped, so they cannot overwrite the state of the
    // current choice.
    if (!performerRequest_.isCurrent(flow) || flow.token.isCancelled())
        return;
    // Clearing the task lets a later loadCurrentPerformerIfNeeded start a retry.
    performerTask_ = {};
    // The failed performer stays shown with its error and its progress; a
    // system's or parser's own words go to the log.
    setPerformerLoadError(errorDescription(error, state().language, "loading the performer"));
    touch();
    // A refusal starts an update check only when an updater is present.
    if (refused && updater_)
        updater_->checkForUpdates();
}

} // namespace pellowmar
