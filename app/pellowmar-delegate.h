#pragma once
// The app's delegate: owns every long-lived object of the running app (the
// environment, the store, the self-updater, the content library, the main
// window, the status item and, once it runs, the model), runs the launch
// sequence, and relays links, menus, system events and every quit to them.
// Main thread only.
#include "app/app-environment.h"
#include "app/app-menus.h"
#include "base/async-cancellation.h"
#include "content-store/content-library.h"
#include "model/flow-task.h"
#include "store/shared-store.h"
#include "text/ui-language.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QQmlEngine;
class QSystemTrayIcon;
class QTimer;

namespace pellowmar {

class AccountStore;
class AccountViewObject;
class AppProcessControl;
class AppUpdater;
class CallbackLinks;
class ContentDownload;
class ContentStoreLock;
class MenuShortcuts;
class OverlayFrames;
class PellowmarModel;
class SetupWindow;
class WindowEventFilter;
struct StartContent;
class SystemEvents;
struct SystemServices;
class VersionIndex;

// What the delegate asks of the desktop and the process; the app passes the
// real ones, tests capture them.
struct DelegateShell {
    // A modal alert: message, informative text and the single button's title
    // (empty: the standard one). Returns at once, without an event loop of
    // its own; `closed` (may be empty) runs when the person closes it. A quit
    // while it is open ends the app with it.
    std::function<void(const std::string& message, const std::string& informative, const std::string& button,
        std::function<void()> closed)>
        alert;
    // Ends the event loop: the quit has passed the gate.
    std::function<void()> quitNow;
    // Waits on the main thread without blocking it; throws CancelledError.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
    // Takes the single-instance lock once the previous process is gone;
    // false when another instance runs and took this one's links.
    std::function<bool()> becomeOnlyInstance;
    // Starts this program again in the stored language, for this process to
    // end; throws when it cannot.
    std::function<void()> startRelaunchedInstance;
    // The live table of system services for the model.
    std::function<SystemServices()> systemServices;
    // The app's own resources (the brand pictures).
    std::filesystem::path resourcesFolder;
    // Whether to create the main window and the status item (tests of the
    // launch steps run without a desktop).
    bool desktop = true;
};

class PellowmarDelegate : public QObject {
    Q_OBJECT

public:
    PellowmarDelegate(PellowmarAppEnvironment environment, QStringList arguments, DelegateShell shell,
        QObject* parent = nullptr);
    ~PellowmarDelegate() override;

    // Starts the launch: the wait for a previous process, then the sequence.
    void applicationDidFinishLaunching();
    // Every "pellowmar:" link and "show" request the app receives, raw.
    void receive(const QStringList& messages);
    // Every quit of the app comes here; it may wait for an update's
    // preparation.
    Q_INVOKABLE void requestQuit();
    // The settings' language change: relaunch in the new language.
    void restartForLanguage();

    // Where a web sign-in waits for its returning link.
    CallbackLinks& callbackLinks() const { return *links_; }
    PellowmarModel* model() const { return model_.get(); }
    AppUpdater* updater() const { return updater_.get(); }
    SetupWindow* window() const { return window_.get(); }
    // The first-download screen's download while it is shown.
    ContentDownload* initialDownload() const { return initialDownload_.get(); }
    bool preparingTermination() const { return preparingTermination_; }
    bool restartingForLanguage() const { return restartingForLanguage_; }
    const std::optional<std::string>& pendingStoreSelection() const { return pendingStoreSelection_; }

    // The status item; none without a desktop.
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    // The status menu's rows as last built.
    const std::vector<MenuRow>& statusRows() const { return statusRows_; }
    void runMenuAction(MenuAction action);

signals:
    // The launch ended: in the running model, the first-download screen, a
    // relaunch, or a start failure.
    void launchFinished();

private:
    QCoro::Task<> launchTask(CancellationToken token);
    // The launch up to the content: storage, migrations, language, updater,
    // account, library, window and status item. False when it stopped there
    // (a start failure, a relaunch).
    bool prepareLaunch();
    // The launch's content step: housekeeping and the content check, then
    // the model or the first download.
    QCoro::Task<> launchOnContent(CancellationToken token);
    void showStartFailure(std::exception_ptr error);
    void relaunchAtLaunch();

    // Model start (Part of the running app), from the content read before;
    // throws what reading it threw, and the start's own failures.
    void startModel(const std::filesystem::path& contentFolder, bool promoted, StartContent content);
    // Starts the model, or on invalid content discards the live version and
    // shows the first download instead; any other failure is the start
    // failure.
    QCoro::Task<> startModelOrDownload(std::filesystem::path contentFolder, bool promoted, StartContent content);
    void checkWidgetBuild(bool promoted);
    void installViews();
    void makeWindow();
    // Gives the memory freed by a burst of work back to the system once the
    // burst is over.
    void scheduleFreedMemoryReturn();
    void installObservers();
    bool chooseStartAction();
    QCoro::Task<> showWindowAfterLaunchLocate();
    void bringWindowToFront();

    // Content.
    // The first-download screen. With `installed`, the live version that can
    // serve the launch with a complete performer: a download that fails in a
    // way trying again cannot mend starts the model on it.
    void showInitialDownload(std::optional<ContentLibrary::LiveContent> installed = std::nullopt);
    void finishInitialDownload(ContentLibrary::LiveContent live);
    QCoro::Task<> startModelAfterDownload(ContentLibrary::LiveContent live, CancellationToken token);
    // The first download for `refused` (the saved performer) failed with
    // `failure`, which trying again cannot mend: the model starts on the
    // installed version instead and, when its draft names that performer and
    // its files are not here, shows the failure for it.
    void startOnInstalledContent(ContentLibrary::LiveContent installed, std::optional<std::string> refused,
        std::exception_ptr failure);
    QCoro::Task<> startModelOnInstalled(ContentLibrary::LiveContent installed, std::optional<std::string> refused,
        std::exception_ptr failure, CancellationToken token);
    // The content update after the launch; `live` holds the live version's
    // index files as the launch read them.
    void startContentUpdate(std::optional<std::string> performer, std::shared_ptr<const VersionIndex> live);
    QCoro::Task<> stopContentUpdateTask();

    // Links.
    void handleLinks(const QStringList& links);
    void applyPendingSelection();

    // Quitting and preparing an update's installation.
    QCoro::Task<> finishTermination();
    QCoro::Task<> prepareInstallation(std::string version, std::int64_t build);
    QCoro::Task<> relaunchForLanguageTask();

    // Menus.
    void makeStatusItem();
    // The status item and the menus once the window has shown its first frame.
    void makeStatusItemAfterFirstFrame();
    void rebuildStatusMenu();
    void buildMainMenu(UILanguage language);
    void popUpMainMenu(const QPoint& at);
    void showAboutPanel();
    void scheduleStatusRebuild(int delayMs, QTimer*& timer);
    bool updateReady() const;

    PellowmarAppEnvironment environment_;
    QStringList arguments_;
    DelegateShell shell_;

    std::optional<SharedStore> store_;
    // The store is this process's alone while it runs.
    std::unique_ptr<ContentStoreLock> contentLock_;
    std::optional<std::filesystem::path> legacyRoot_;
    std::unique_ptr<AppProcessControl> processControl_;
    std::unique_ptr<AppUpdater> updater_;
    // Shared with the detached content work (the prune, the background
    // update), which may still be running on a worker when the delegate goes.
    std::shared_ptr<ContentLibrary> library_;
    std::unique_ptr<CallbackLinks> links_;
    std::unique_ptr<AccountStore> account_;
    // The account as the model and the views see it.
    std::shared_ptr<AccountViewObject> accountView_;
    std::unique_ptr<SetupWindow> window_;
    QPointer<OverlayFrames> frames_;
    QPointer<WindowEventFilter> monitors_;
    QTimer* freedMemoryReturn_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<QMenu> mainMenu_;
    QPointer<MenuShortcuts> menuShortcuts_;
    std::unique_ptr<PellowmarModel> model_;
    // The first-download screen's download, while it is shown.
    std::unique_ptr<ContentDownload> initialDownload_;
    // The desktop's sleep, session, display, workspace and activation news.
    std::unique_ptr<SystemEvents> systemEvents_;

    FlowTask launchFlow_;
    FlowTask contentUpdateTask_;
    FlowTask termination_;
    FlowTask languageRelaunch_;
    QTimer* modelRebuild_ = nullptr;
    QTimer* updaterRebuild_ = nullptr;

    std::optional<UILanguage> menuLanguage_;
    bool menuUpdateReady_ = false;
    // A status menu rebuild waits for the open menu to close.
    bool statusRebuildPending_ = false;
    // The status item and the menus wait for the window's first frame.
    bool menusDeferred_ = false;
    bool preparingTermination_ = false;
    bool restartingForLanguage_ = false;
    std::optional<std::string> pendingStoreSelection_;
    // Links that arrived before the launch could look at them.
    QStringList earlyLinks_;
    bool launched_ = false;
    std::vector<MenuRow> statusRows_;
};

} // namespace pellowmar
