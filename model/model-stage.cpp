// The model's side of the desktop stage: applying the draft, locate runs,
// play and pause, following the widgets and the system's notifications, and
// the wind-down before an update installs.
//
// The locate run, the placement of the stage and the following of the widgets
// are one flow that lands as a whole; until then the entries below keep the
// model consistent and start nothing.
#include "model/pellowmar-model.h"

#include "base/file.h"
#include "content-store/content-library.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/user-settings.h"
#include "stage/stage-player.h"

#include <QPointer>

#include <cerrno>

namespace pellowmar {

void PellowmarModel::apply() {}

void PellowmarModel::placementDone() {}

void PellowmarModel::continueAfterPermission() {}

void PellowmarModel::refreshScreenCapturePermission()
{
    const bool granted = services_.screenCapture && services_.screenCapture();
    const bool old = state().permission;
    setPermission(granted);
    if (granted && !old && state().page == AppPage::Permission)
        continueAfterPermission();
}

void PellowmarModel::setLive(bool) {}

void PellowmarModel::locate(LocateReason reason, AppPage returnPage)
{
    locate(reason == LocateReason::Relocate ? LocateKind::relocate(returnPage) : LocateKind::of(reason));
}

void PellowmarModel::refitOverlay() {}

void PellowmarModel::systemDidBecomeActive() {}

void PellowmarModel::activeSpaceDidChange() {}

void PellowmarModel::localeDidChange() { checkSystemLanguage(); }

void PellowmarModel::accessibilityOptionsDidChange()
{
    if (services_.reduceMotion)
        setReduceMotion(services_.reduceMotion());
}

void PellowmarModel::applicationDidBecomeActive()
{
    refreshScreenCapturePermission();
    checkSystemLanguage();
}

QCoro::Task<> PellowmarModel::prepareForInstallation()
{
    if (state().clearingData)
        throw FileError("prepare for installation", store_.stateFolder(), EBUSY);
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
