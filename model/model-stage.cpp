// The model's side of the desktop stage: applying the draft, continuing after
// the widgets were placed or capture was allowed, play and pause, the system's
// notifications, and the wind-down before an update installs.
#include "model/pellowmar-model.h"

#include "base/async-worker.h"
#include "content-store/content-library.h"
#include "model/draft-editing.h"
#include "model/error-description.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/user-settings.h"
#include "model/wind-down-error.h"
#include "stage/stage-player.h"

#include <QPointer>

namespace pellowmar {

void PellowmarModel::apply()
{
    if (!canApply())
        return;
    const ModelState& s = state();
    if (hasUnappliedChanges() || !s.publication) {
        applyDraft();
        return;
    }
    // The draft is what the desktop shows: place a pending arrangement that
    // is this one, or else drop the pending one and look at the desktop again.
    if (s.pendingComposition && draftMatches(s.draft, *s.pendingComposition)) {
        locate(LocateKind::of(LocateReason::Placement));
        return;
    }
    try {
        store_.removePendingComposition();
    } catch (const std::exception& error) {
        showNotice(errorDescription(error, state().language, "removing the pending arrangement"));
        return;
    }
    setPendingComposition(std::nullopt);
    locate(LocateKind::relocate(AppPage::Desktop));
}

void PellowmarModel::applyDraft()
{
    if (!canStartApply())
        return;
    const std::optional<DesktopComposition> composition = draftComposition(state().draft);
    try {
        store_.savePendingComposition(*composition);
    } catch (const std::exception& error) {
        showNotice(errorDescription(error, state().language, "saving the pending arrangement"));
        return;
    }
    setPendingComposition(composition);
    setFrequencyMenu(false);
    setDialog(std::nullopt);
    const auto& publication = state().publication;
    if (publication && publication->composition.grid == composition->grid) {
        locate(LocateKind::of(LocateReason::Content));
        return;
    }
    // A new grid (or a first one) needs the widgets placed by hand first.
    const bool published = publication.has_value();
    hideOverlay();
    stopFollowing();
    setLocated(false);
    setNeedsRelocation(published);
    openPage(AppPage::Place);
}

void PellowmarModel::placementDone()
{
    const ModelState& s = state();
    if (s.busy)
        return;
    if (s.pendingComposition)
        locate(LocateKind::of(LocateReason::Placement));
    else if (!s.publication)
        openPage(AppPage::Desktop);
    else
        locate(LocateKind::relocate(AppPage::Desktop));
}

void PellowmarModel::continueAfterPermission()
{
    const bool granted = services_.screenCapture && services_.screenCapture();
    setPermission(granted);
    if (granted) {
        setPermissionDenied(false);
        locate(pendingKind_.value_or(LocateKind::relocate(AppPage::Desktop)));
        return;
    }
    if (services_.requestScreenCapture)
        services_.requestScreenCapture();
    setPermissionDenied(true);
}

void PellowmarModel::refreshScreenCapturePermission()
{
    const bool granted = services_.screenCapture && services_.screenCapture();
    const bool old = state().permission;
    setPermission(granted);
    if (granted && !old && state().page == AppPage::Permission)
        continueAfterPermission();
}

void PellowmarModel::setLive(bool on)
{
    // Whatever the play control does next, the person is at the desktop: a
    // lock that nothing shows no longer keeps the stage asleep.
    if (on && services_.userPresent)
        services_.userPresent();
    if (on && state().layoutReviewRequired) {
        showNotice(stdText(applyHint()));
        return;
    }
    setLiveValue(on);
    settings::live.write(*defaults_, on);
    if (!on) {
        hideOverlay();
        return;
    }
    // Played again by the person, the panel tries a new way to the screen
    // where the last one failed.
    setOverlayFailed(false);
    const ModelState& s = state();
    if (s.located && !s.moving) {
        resumeStage(true);
        return;
    }
    if (s.publication && !s.busy)
        locate(LocateKind::of(LocateReason::Resume));
}

void PellowmarModel::locate(LocateReason reason, AppPage returnPage)
{
    locate(reason == LocateReason::Relocate ? LocateKind::relocate(returnPage) : LocateKind::of(reason));
}

void PellowmarModel::systemDidBecomeActive()
{
    systemActive_ = true;
    followTick();
    desktop_->setSuspended(false);
    if (state().live)
        resumeStage(false);
}

void PellowmarModel::activeSpaceDidChange() { followTick(); }

void PellowmarModel::localeDidChange() { checkSystemLanguage(); }

void PellowmarModel::accessibilityOptionsDidChange() { readReduceMotion(); }

void PellowmarModel::readReduceMotion()
{
    if (!services_.reduceMotion)
        return;
    const Flow flow = motionReading_.start();
    QPointer<PellowmarModel> weak(this);
    FlowTask::start([weak, flow, read = services_.reduceMotion](CancellationToken) -> QCoro::Task<> {
        bool reduce = false;
        try {
            auto work = [read] { return read(); };
            reduce = co_await runOnWorker(flow.token, std::move(work));
        } catch (const std::exception&) {
            // Superseded, the model gone, or the setting unreadable: the
            // value shown stays.
            co_return;
        }
        if (!weak || !weak->motionReading_.isCurrent(flow))
            co_return;
        weak->motionReading_.finish(flow);
        weak->setReduceMotion(reduce);
    });
}

void PellowmarModel::applicationDidBecomeActive()
{
    refreshScreenCapturePermission();
    checkSystemLanguage();
}

QCoro::Task<> PellowmarModel::prepareForInstallation()
{
    if (state().clearingData)
        throw WindDownError();
    store_.saveDraft(state().draft);

    QPointer<PellowmarModel> weak(this);
    const FlowTask load = performerTask_;
    cancelPerformerLoad();
    co_await load.finished();
    if (!weak)
        co_return;
    if (weak->task_.isRunning()) {
        const FlowTask running = weak->task_;
        running.cancel();
        co_await running.finished();
        if (!weak)
            co_return;
    }
    weak->operation_.cancel();
    weak->task_ = {};
    weak->setBusy(false);

    co_await weak->stopContentUpdates_();
    if (!weak)
        co_return;
    if (ContentLibrary* library = weak->library_) {
        co_await library->transfers().enter();
        library->transfers().leave();
        if (!weak)
            co_return;
    }
    weak->setLiveValue(false);
    settings::live.write(*weak->defaults_, false);
    weak->hideOverlay();
    weak->stopFollowing();
}

} // namespace pellowmar
