// The model's small operations that nearly every flow uses: the change
// handling of the draft and of `occluded`, notices, hiding the stage, and
// cancelling the locate run and the performer load.
#include "model/pellowmar-model.h"

#include "detection/overlay-panel.h"
#include "model/account-hooks.h"
#include "model/click-sounds.h"
#include "model/content-hooks.h"
#include "model/draft-editing.h"
#include "model/error-description.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/updater-hooks.h"
#include "model/view-pictures.h"
#include "stage/scene-assets.h"
#include "stage/stage-player-qt-clock.h"
#include "stage/stage-player.h"
#include "store/defaults.h"

#include <QPointer>

namespace pellowmar {

namespace {

constexpr double noticeSeconds = 4.0;

// Changes the views see: performer, grid, cells or unresolved saved scenes.
// What is remembered for other performers does not count.
bool differsVisibly(const DesktopDraft& a, const DesktopDraft& b)
{
    return a.performer != b.performer || a.grid != b.grid || a.bank != b.bank || a.unavailable != b.unavailable;
}

} // namespace

PellowmarModel::PellowmarModel(ModelStart inputs)
    : store_(inputs.storeRoot)
    , defaults_(std::move(inputs.defaults))
    , services_(std::move(inputs.services))
    , library_(inputs.library)
    , content_(std::move(inputs.content))
    , account_(std::move(inputs.account))
    , feedback_(std::move(inputs.feedback))
    , clock_(inputs.clock ? std::move(inputs.clock) : std::make_shared<QtStageClock>())
    , stopContentUpdates_([]() -> QCoro::Task<> { co_return; })
    , displayScale_(inputs.displayScale)
    , pictures_(std::make_unique<ViewPictures>())
{
    connect(pictures_.get(), &ViewPictures::decoded, this, &PellowmarModel::touchPictures);
}

PellowmarModel::~PellowmarModel()
{
    // Flows still running find the model gone through their guards; cancel
    // them so that they stop at their next suspension. A performer load
    // watches its request's token, which reaches into the install.
    performerRequest_.cancel();
    performerTask_.cancel();
    task_.cancel();
    localDataTask_.cancel();
    inventoryTask_.cancel();
    motionReading_.cancel();
}

void PellowmarModel::setStopContentUpdates(std::function<QCoro::Task<>()> stop)
{
    stopContentUpdates_ = stop ? std::move(stop) : []() -> QCoro::Task<> { co_return; };
}

void PellowmarModel::setRelaunchForLanguage(std::function<void()> relaunch) { relaunchForLanguage_ = std::move(relaunch); }

void PellowmarModel::setUpdater(std::shared_ptr<UpdaterHooks> updater)
{
    updater_ = std::move(updater);
    emit appUpdaterObjectChanged();
    touch();
}

void PellowmarModel::setBringWindowToFront(std::function<void()> bring) { bringWindowToFront_ = std::move(bring); }

QObject* PellowmarModel::accountObject() const { return account_ ? account_->viewObject() : nullptr; }

QObject* PellowmarModel::appUpdaterObject() const { return updater_ ? updater_->viewObject() : nullptr; }

void PellowmarModel::assignDraft(DesktopDraft draft)
{
    const DesktopDraft old = state().draft;
    setDraft(std::move(draft));
    draftDidChange(old);
}

void PellowmarModel::draftDidChange(const DesktopDraft& old)
{
    const DesktopDraft& draft = state().draft;
    const bool changed = differsVisibly(draft, old);
    if (changed)
        setNotice(std::nullopt);
    try {
        store_.saveDraft(draft);
    } catch (const std::exception& error) {
        // The draft stays in memory; the next assignment tries again.
        setNotice(errorDescription(error, state().language, "saving the draft"));
    }
    if (changed && library_ && content_) {
        auto prune = [content = content_](CancellationToken) -> QCoro::Task<> {
            try {
                co_await content->pruneUnusedPerformers();
            } catch (const std::exception&) {
                // Pruning is housekeeping; the next change tries again.
            }
        };
        FlowTask::start(std::move(prune));
    }
    if (draft.grid != old.grid && state().publication) {
        hideOverlay();
        stopFollowing();
        setLocated(false);
        setMoving(false);
        setNeedsRelocation(true);
        setLayoutReviewRequired(true);
        setFailure(std::nullopt);
    }
}

void PellowmarModel::setOccluded(bool occluded)
{
    const bool old = state().occluded;
    setOccludedValue(occluded);
    if (occluded == old)
        return;
    // The widgets being covered is the moment the app must stay responsive for
    // their return; the desktop keeps no such activity to hold, so the model
    // only keeps the mark the rest of its state relies on.
    coverWatch_ = occluded;
}

void PellowmarModel::showNotice(const QString& text) { showNotice(stdText(text)); }

void PellowmarModel::showNotice(std::string text)
{
    setNotice(text);
    QPointer<PellowmarModel> weak(this);
    noticeTimer_ = clock_->scheduleOnce(noticeSeconds, [weak, text] {
        if (weak)
            weak->scheduleNoticeClear(text);
    });
    // Screen readers hear it through the views, which own the accessible
    // items (Qt has no announcement of its own here).
    emit announcement(qtText(text));
}

void PellowmarModel::scheduleNoticeClear(const std::string& text)
{
    // A notice shown since then stays.
    if (state().notice == text)
        setNotice(std::nullopt);
}

void PellowmarModel::hideOverlay()
{
    desktop_->setPlaying(false, false);
    if (overlay_)
        overlay_->orderOut();
}

void PellowmarModel::stopFollowing()
{
    cancelFollowing();
    bindings_.clear();
    pendingFrames_.reset();
    pendingHostWindows_.reset();
    stopCheckAfterCover();
    setOccluded(false);
}

void PellowmarModel::cancelFollowing()
{
    inventoryTask_.cancel();
    inventoryTask_ = {};
    followTimer_.reset();
    followInterval_ = 0;
}

void PellowmarModel::cancelLocate()
{
    operation_.cancel();
    task_.cancel();
    task_ = {};
    setBusy(false);
    if (state().page == AppPage::Locating)
        setPage(AppPage::Desktop);
    setNeedsRelocation(state().publication.has_value() && !state().located);
}

void PellowmarModel::cancelPerformerLoad()
{
    performerRequest_.cancel();
    performerTask_.cancel();
    performerTask_ = {};
    setLoadingPerformer(std::nullopt);
    setPerformerLoadError(std::nullopt);
    setPerformerProgress(0);
    touch();
}

void PellowmarModel::playClick(ClickTone tone)
{
    if (feedback_)
        feedback_->play(tone);
}

} // namespace pellowmar
