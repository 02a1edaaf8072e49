/*
 * Connects the self-update framework to the app's views. The constructor reads the build
 * information, and start creates the framework's controller and starts it with this object as its
 * delegate. Each delegate callback copies status_, changes a few fields and hands the copy to
 * publish, which emits changed only on a real difference. updateVersion_ keeps the last update
 * item's version and build, so a quit or a postponed relaunch can prepare for it.
 */
#include "updater/app-updater.h"

#include "base/error.h"
#include "base/number-text.h"
#include "text/copy.h"
#include "updater/app-update-view-state.h"
#include "updater/update-framework-error.h"

#include <QPointer>
#include <QtGlobal>

#include <algorithm>
#include <cctype>

namespace pellowmar {
namespace {

std::string infoString(const BuildInfo& info, const char* key)
{
    const auto found = info.find(key);
    return found == info.end() ? std::string() : found->second;
}

// Case-insensitive: "1", "TRUE" or "Yes" turn the flag on, and a missing key reads as empty and so
// as false.
bool infoBoolean(const BuildInfo& info, const char* key)
{
    auto value = infoString(info, key);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value == "1" || value == "true" || value == "yes";
}

QString qString(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

} // namespace

std::string describeError(const std::exception_ptr& error)
{
    // Localized errors are tried first so their description is used; a thrown value of any other
    // type gives an empty text.
    try {
        std::rethrow_exception(error);
    } catch (const LocalizedError& localized) {
        return localized.description();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return {};
    }
}

AppUpdater::AppUpdater(const BuildInfo& info, UpdateFrameworkFactory makeFramework, QObject* parent)
    : QObject(parent)
    , makeFramework_(std::move(makeFramework))
    , prepare_([](std::string, std::int64_t) -> QCoro::Task<> { co_return; })
    , now_([] { return QDateTime::currentDateTimeUtc(); })
{
    app_.version = infoString(info, "PellowmarReleaseVersion");
    app_.build = decimalInteger(infoString(info, "CFBundleVersion")).value_or(0);
    app_.distributionBuild = infoBoolean(info, "PellowmarDistributionBuild");
    app_.sourceRevision = infoString(info, "PellowmarSourceRevision");
}

AppUpdater::~AppUpdater() = default;

std::string AppUpdater::displayVersion() const { return pellowmar::displayVersion(app_, UILanguage::current()); }

bool AppUpdater::canCheckForUpdates() const
{
    return app_.distributionBuild && controller_ && controller_->canCheckForUpdates();
}

bool AppUpdater::isUpdateReady() const { return app_.distributionBuild && status_.phase == AppUpdatePhase::ready; }

bool AppUpdater::sessionInProgress() const { return controller_ && controller_->sessionInProgress(); }

void AppUpdater::setPrepareForInstallation(Preparation preparation) { prepare_ = std::move(preparation); }
void AppUpdater::setAlertPresenter(AlertPresenter presenter) { alert_ = std::move(presenter); }
void AppUpdater::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

void AppUpdater::start()
{
    if (!app_.distributionBuild || started_)
        return;
    // A start that failed before keeps its controller; the next user check
    // tries to start that one again.
    if (!controller_ && makeFramework_)
        controller_ = makeFramework_();
    if (!controller_)
        return;
    try {
        // started_ is set only once start returns. changed is emitted with no status change
        // because canCheckForUpdates may now answer differently.
        controller_->start(*this);
        started_ = true;
        emit changed();
    } catch (...) {
        // The failure changes only the phase and the error, and keeps the version and lastCheck.
        auto status = status_;
        status.phase = AppUpdatePhase::failed;
        status.error = describeError(std::current_exception());
        publish(std::move(status));
    }
}

void AppUpdater::checkForUpdates()
{
    if (!started_)
        start();
    if (!started_)
        return;
    if (!canCheckForUpdates())
        return;
    auto status = status_;
    // A ready or installing update keeps its phase during a check. Any earlier error is cleared,
    // and the new status is published before the controller is asked.
    if (status.phase != AppUpdatePhase::ready && status.phase != AppUpdatePhase::installing)
        status.phase = AppUpdatePhase::checking;
    status.error.reset();
    publish(std::move(status));
    controller_->checkForUpdates();
}

void AppUpdater::installReadyUpdate()
{
    // Acts only on a ready update in a distribution build that has a controller, and otherwise
    // ignores the call.
    if (app_.distributionBuild && status_.phase == AppUpdatePhase::ready && controller_)
        controller_->checkForUpdates();
}

void AppUpdater::resetToIdle()
{
    // lastCheck survives the reset, so the idle text still reflects an earlier check.
    updateVersion_.reset();
    auto status = status_;
    status.version.reset();
    status.phase = AppUpdatePhase::idle;
    status.error.reset();
    publish(std::move(status));
}

QCoro::Task<> AppUpdater::prepareForPendingInstall()
{
    const bool pending = status_.phase == AppUpdatePhase::ready || status_.phase == AppUpdatePhase::installing;
    // There is nothing to prepare unless an update is ready or installing and remember has
    // recorded its version and build.
    if (!pending || !updateVersion_)
        co_return;
    // Copies: the closure may be replaced and this object changed while it runs.
    auto prepare = prepare_;
    auto [version, build] = *updateVersion_;
    co_await prepare(std::move(version), build);
}

std::set<std::string> AppUpdater::allowedChannels() const { return allowedUpdateChannels(app_.version); }

std::optional<UpdateError> AppUpdater::refusalOf(const UpdateItem& item) const
{
    return updateRefusal(app_, item, UILanguage::current());
}

void AppUpdater::remember(const UpdateItem& item)
{
    // Stores the display version together with the build number that updateBuild reads from the
    // item's build string.
    updateVersion_ = std::make_pair(item.displayVersion, updateBuild(item.buildString));
}

void AppUpdater::didFindValidUpdate(const UpdateItem& item)
{
    remember(item);
    auto status = status_;
    status.version = item.displayVersion;
    status.error.reset();
    publish(std::move(status));
}

void AppUpdater::willDownloadUpdate(const UpdateItem& item)
{
    auto status = status_;
    status.phase = AppUpdatePhase::downloading;
    status.version = item.displayVersion;
    status.error.reset();
    publish(std::move(status));
}

void AppUpdater::didDownloadUpdate(const UpdateItem& item)
{
    remember(item);
    auto status = status_;
    status.version = item.displayVersion;
    publish(std::move(status));
}

void AppUpdater::userMadeChoice(UpdateUserChoice choice, const UpdateItem&, UpdateItemStage stage)
{
    // Skip always returns to idle. Dismiss does so only before the download, so a dismissed
    // downloaded update keeps its status.
    const bool dismissedEarly = choice == UpdateUserChoice::dismiss && stage == UpdateItemStage::notDownloaded;
    if (choice == UpdateUserChoice::skip || dismissedEarly)
        resetToIdle();
}

void AppUpdater::userDidCancelDownload() { resetToIdle(); }

bool AppUpdater::willInstallUpdateOnQuit(const UpdateItem& item)
{
    remember(item);
    auto status = status_;
    // Marks the update ready and stamps lastCheck with now_, so the time shown is when the update
    // became ready.
    status.phase = AppUpdatePhase::ready;
    status.version = item.displayVersion;
    status.error.reset();
    status.lastCheck = now_();
    publish(std::move(status));
    return false;
}

bool AppUpdater::shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> resume)
{
    // Always postpones. prepareAndResume calls resume only after the preparation succeeds, so a
    // failed preparation leaves the relaunch held back.
    prepareAndResume(item.displayVersion, updateBuild(item.buildString), std::move(resume));
    return true;
}

QCoro::Task<> AppUpdater::prepareAndResume(std::string version, std::int64_t build, std::function<void()> resume)
{
    // The QPointer shows whether this object was destroyed during the await, after which its
    // members must not be touched.
    QPointer<AppUpdater> self(this);
    std::exception_ptr failure;
    try {
        // A copy, so replacing prepare_ during the await does not destroy the running closure.
        auto prepare = prepare_;
        co_await prepare(version, build);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        auto status = status_;
        status.phase = AppUpdatePhase::installing;
        publish(std::move(status));
        resume();
        co_return;
    }
    // On failure the phase returns to ready with the error, so the restart button is offered
    // again, and resume is never called.
    const auto description = describeError(failure);
    auto status = status_;
    status.error = description;
    status.phase = AppUpdatePhase::ready;
    publish(std::move(status));
    if (alert_)
        alert_(Copy::text("更新未完成", UILanguage::current()), description);
}

void AppUpdater::didFailToInstallOnQuit(const UpdateItem& item, const UpdateError& error)
{
    auto status = status_;
    status.phase = AppUpdatePhase::failed;
    status.version = item.displayVersion;
    status.error = error.description;
    publish(std::move(status));
    // Told while the app starts: the alert waits for the launch to end rather
    // than hold it up.
    QPointer<AppUpdater> self(this);
    // self guards against the object being gone by the time the queued call runs.
    QMetaObject::invokeMethod(this, [self, description = error.description] {
        if (self && self->alert_)
            self->alert_(Copy::text("更新未完成", UILanguage::current()), description);
    }, Qt::QueuedConnection);
}

void AppUpdater::didFinishUpdateCycle(const std::optional<UpdateError>& error)
{
    auto status = status_;
    status.lastCheck = now_();
    // Any error other than the framework's no-update code marks the cycle failed. lastCheck is
    // stamped either way.
    if (error && error->code != noUpdateErrorCode) {
        status.error = error->description;
        status.phase = AppUpdatePhase::failed;
        publish(std::move(status));
        return;
    }
    // With the no-update code, only ready survives and installing drops to idle. With no error,
    // both ready and installing survive. For example, checking plus a no-update error ends idle
    // with the error cleared.
    if (error) {
        if (status.phase != AppUpdatePhase::ready)
            status.phase = AppUpdatePhase::idle;
    } else if (status.phase != AppUpdatePhase::ready && status.phase != AppUpdatePhase::installing) {
        status.phase = AppUpdatePhase::idle;
    }
    status.error.reset();
    publish(std::move(status));
}

void AppUpdater::willShowUpdate(const UpdateItem& item, UpdateItemStage stage)
{
    remember(item);
    auto status = status_;
    status.version = item.displayVersion;
    // Earlier stages only refresh the version, while a downloaded or installing item makes the
    // update ready.
    if (stage == UpdateItemStage::downloaded || stage == UpdateItemStage::installing)
        status.phase = AppUpdatePhase::ready;
    publish(std::move(status));
}

void AppUpdater::publish(AppUpdateStatus status)
{
    // Equal statuses are dropped, so changed fires only on a real difference.
    if (status == status_)
        return;
    status_ = std::move(status);
    emit changed();
}

// Absent values read as an empty string or an invalid QDateTime.
QString AppUpdater::versionText() const { return qString(status_.version); }
QDateTime AppUpdater::lastCheckTime() const { return status_.lastCheck.value_or(QDateTime()); }
QString AppUpdater::errorText() const { return qString(status_.error); }
QString AppUpdater::displayVersionText() const { return QString::fromStdString(displayVersion()); }

} // namespace pellowmar

namespace pellowmar {

QString AppUpdater::statusText() const
{
    return QString::fromStdString(appUpdateStatusText(status_, UILanguage::current()));
}

} // namespace pellowmar
