#pragma once
#include "updater/app-update-status.h"
#include "updater/update-framework.h"
#include "updater/update-rules.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace pellowmar {

// The build's information keys ("PellowmarReleaseVersion", "CFBundleVersion",
// "PellowmarDistributionBuild", "PellowmarSourceRevision") and their values.
using BuildInfo = std::map<std::string, std::string>;

// The app's side of the self-update framework: owns the framework's controller,
// answers its questions with the channel and version rules, publishes the
// update's status for the menus and the settings, and lets the app wind down
// before an update replaces it. Local builds never start the framework.
// Main thread only.
class AppUpdater : public QObject, private UpdateFrameworkDelegate {
    Q_OBJECT
    Q_PROPERTY(pellowmar::AppUpdateStatus::Phase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString version READ versionText NOTIFY changed)
    Q_PROPERTY(QDateTime lastCheck READ lastCheckTime NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool distributionBuild READ distributionBuild CONSTANT)
    Q_PROPERTY(QString displayVersion READ displayVersionText NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY changed)
    Q_PROPERTY(bool updateReady READ isUpdateReady NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    // Work the app does before an update is installed (its version and build);
    // throws to stop the installation.
    using Preparation = std::function<QCoro::Task<>(std::string version, std::int64_t build)>;
    // Shows a modal alert with a message and an informative text.
    using AlertPresenter = std::function<void(const std::string& message, const std::string& informative)>;

    AppUpdater(const BuildInfo& info, UpdateFrameworkFactory makeFramework, QObject* parent = nullptr);
    ~AppUpdater() override;

    const AppUpdateStatus& status() const { return status_; }
    const std::string& currentVersion() const { return app_.version; }
    std::int64_t currentBuild() const { return app_.build; }
    bool distributionBuild() const { return app_.distributionBuild; }
    const std::string& sourceRevision() const { return app_.sourceRevision; }
    bool started() const { return started_; }
    UpdateFramework* controller() const { return controller_.get(); }
    const std::optional<std::pair<std::string, std::int64_t>>& updateVersion() const { return updateVersion_; }

    // The app's version as shown to the user, in the current interface language.
    std::string displayVersion() const;
    // A distribution build whose framework can check right now.
    bool canCheckForUpdates() const;
    // A distribution build with a downloaded update waiting.
    bool isUpdateReady() const;
    // The framework is busy with a check, download or install.
    bool sessionInProgress() const;

    void setPrepareForInstallation(Preparation preparation);
    void setAlertPresenter(AlertPresenter presenter);
    void setClock(std::function<QDateTime()> now);

    // Creates and starts the framework in a distribution build that has not
    // started; a failure to start is published as `failed`.
    void start();
    // A user-initiated check (starts the framework first when needed).
    void checkForUpdates();
    // The restart buttons: presents the downloaded update for installation.
    void installReadyUpdate();
    void resetToIdle();
    // Before a quit with an update ready or installing: runs the preparation
    // with the update's version and build and passes its error on.
    QCoro::Task<> prepareForPendingInstall();

    AppUpdatePhase phase() const { return status_.phase; }

signals:
    // Any change of the status or of what can be done.
    void changed();

private:
    // UpdateFrameworkDelegate
    std::set<std::string> allowedChannels() const override;
    std::optional<UpdateError> refusalOf(const UpdateItem& item) const override;
    void didFindValidUpdate(const UpdateItem& item) override;
    void willDownloadUpdate(const UpdateItem& item) override;
    void didDownloadUpdate(const UpdateItem& item) override;
    void userMadeChoice(UpdateUserChoice choice, const UpdateItem& item, UpdateItemStage stage) override;
    void userDidCancelDownload() override;
    bool willInstallUpdateOnQuit(const UpdateItem& item) override;
    bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> resume) override;
    void didFailToInstallOnQuit(const UpdateItem& item, const UpdateError& error) override;
    void didFinishUpdateCycle(const std::optional<UpdateError>& error) override;
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    void willShowUpdate(const UpdateItem& item, UpdateItemStage stage) override;
    std::string formatCurrentVersion() const override { return displayVersion(); }
    std::string formatUpdateVersion(const UpdateItem& item) const override { return item.displayVersion; }

    QCoro::Task<> prepareAndResume(std::string version, std::int64_t build, std::function<void()> resume);
    void remember(const UpdateItem& item);
    void publish(AppUpdateStatus status);

    QString versionText() const;
    QDateTime lastCheckTime() const;
    QString errorText() const;
    QString displayVersionText() const;
    QString statusText() const;

    RunningApp app_;
    UpdateFrameworkFactory makeFramework_;
    std::unique_ptr<UpdateFramework> controller_;
    bool started_ = false;
    AppUpdateStatus status_;
    std::optional<std::pair<std::string, std::int64_t>> updateVersion_;
    Preparation prepare_;
    AlertPresenter alert_;
    std::function<QDateTime()> now_;
};

// The description of an error a preparation threw: the localised text of our
// error families, else what the exception says.
std::string describeError(const std::exception_ptr& error);

} // namespace pellowmar
