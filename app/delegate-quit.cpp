// The delegate's quitting: every quit passes the termination gate, which waits
// for an update's preparation; the preparation itself; and the relaunch for a
// new interface language.
#include "app/pellowmar-delegate.h"

#include "app/app-hooks.h"
#include "app/language-relaunch.h"
#include "app/termination-gate.h"
#include "content-store/content-library.h"
#include "content/product-error.h"
#include "flow-ui/quick/content-download.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/user-settings.h"
#include "store/defaults.h"
#include "store/upgrade-reconciliation.h"
#include "text/copy.h"
#include "updater/app-updater.h"

namespace pellowmar {

// Updater state is passed only when an updater exists. terminationDecision, given whether a
// preparation is already running, picks between quitting now and starting the preparation. If it
// asks for neither, this call does nothing.
void PellowmarDelegate::requestQuit()
{
    std::optional<UpdaterQuitState> updater;
    if (updater_)
        updater = UpdaterQuitState {updater_->distributionBuild(), updater_->phase()};
    const TerminationDecision decision = terminationDecision(updater, preparingTermination_);
    if (decision.terminateNow) {
        shell_.quitNow();
        return;
    }
    if (decision.startPreparation) {
        // The flag is set before the task starts, so a later quit request sees that a preparation
        // is under way.
        preparingTermination_ = true;
        termination_ = FlowTask::start([this](CancellationToken) { return finishTermination(); });
    }
}

QCoro::Task<> PellowmarDelegate::finishTermination()
{
    QPointer<PellowmarDelegate> self(this);
    std::exception_ptr failure;
    try {
        co_await updater_->prepareForPendingInstall();
    } catch (...) {
        failure = std::current_exception();
    }
    // If the delegate was destroyed while the preparation was awaited, nothing more happens.
    if (!self)
        co_return;
    if (!failure) {
        shell_.quitNow();
        co_return;
    }
    // On failure the flag is cleared, so a later quit can try again, and the error is shown
    // instead of quitting.
    preparingTermination_ = false;
    shell_.alert(Copy::text("更新未完成", UILanguage::current()), describeError(failure), {}, {});
}

QCoro::Task<> PellowmarDelegate::prepareInstallation(std::string version, std::int64_t build)
{
    QPointer<PellowmarDelegate> self(this);
    // installationSteps chooses the steps from what currently exists: a running initial download,
    // a model and a library.
    const std::vector<InstallationStep> steps = installationSteps({
        .delegateAlive = true,
        .initialDownload = initialDownload_ && initialDownload_->attempt().isRunning(),
        .model = model_ != nullptr,
        .library = library_ != nullptr,
    });
    for (const InstallationStep step : steps) {
        // If the delegate is destroyed between steps, the caller gets a storage-unavailable error
        // instead of further steps.
        if (!self)
            throw ProductError::storageUnavailable();
        switch (step) {
        case InstallationStep::cancelInitialDownload: {
            const FlowTask attempt = initialDownload_ ? initialDownload_->attempt() : FlowTask();
            attempt.cancel();
            // The download attempt is awaited until it has finished, so later steps never run
            // alongside it.
            co_await attempt.finished();
            break;
        }
        case InstallationStep::prepareModel:
            co_await model_->prepareForInstallation();
            break;
        case InstallationStep::prepareLibrary:
            co_await library_->prepareForInstallation(version, build, {});
            break;
        case InstallationStep::recordOnModelStore:
            recordInstallation(model_->store(), version, build, upgradeHooks(environment_.defaults));
            break;
        case InstallationStep::recordOnCapturedStore:
            if (store_)
                store_->recordInstalling(version, build);
            break;
        case InstallationStep::turnPlaybackOff:
            settings::live.write(*environment_.defaults, false);
            break;
        }
    }
}

void PellowmarDelegate::restartForLanguage()
{
    if (updateReady()) {
        // The new language comes with the update's restart.
        updater_->installReadyUpdate();
        return;
    }
    // While a relaunch is in flight, further language changes are ignored.
    if (restartingForLanguage_)
        return;
    restartingForLanguage_ = true;
    languageRelaunch_ = FlowTask::start([this](CancellationToken) { return relaunchForLanguageTask(); });
}

QCoro::Task<> PellowmarDelegate::relaunchForLanguageTask()
{
    QPointer<PellowmarDelegate> self(this);
    std::exception_ptr failure;
    try {
        // The wait lasts while an update session is running but not yet ready. The lambda checks
        // the delegate itself, since it may outlive it.
        auto sessionBlocks = [self] {
            return self && self->updater_ && self->updater_->sessionInProgress() && !self->updateReady();
        };
        co_await waitWhileUpdateSessionBlocks(std::move(sessionBlocks), shell_.sleep);
        if (!self)
            co_return;
        // If the wait ends with an update ready, that install carries the new language instead of
        // a separate relaunch.
        if (updateReady()) {
            restartingForLanguage_ = false;
            updater_->installReadyUpdate();
            co_return;
        }
        // The wind-down pauses playback for good, as an update's install
        // needs; the relaunched app is this one in another language and
        // starts with the user's own choice.
        const std::optional<bool> playing = settings::live.stored(*environment_.defaults);
        if (model_)
            co_await model_->prepareForInstallation();
        if (!self)
            co_return;
        if (playing)
            settings::live.write(*environment_.defaults, *playing);
        else
            environment_.defaults->remove(settings::live.key);
        // The new instance is started first; this one then quits through the termination gate.
        shell_.startRelaunchedInstance();
        requestQuit();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // On failure the flag is cleared so the language change can be retried.
    restartingForLanguage_ = false;
    shell_.alert(Copy::text("重新启动以更改语言", UILanguage::current()), describeError(failure), {}, {});
}

} // namespace pellowmar
