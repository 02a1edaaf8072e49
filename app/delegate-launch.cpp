// The delegate's launch: the wait for a previous process, then storage,
// migrations, interface language, upgrade journal, updater, account, content
// library, window, status item and content, ending in the model, the
// first-download screen, a relaunch or the start-failure alert.
#include "app/pellowmar-delegate.h"

#include "account-ui/quick/account-view-object.h"
#include "accounts/account-store.h"
#include "accounts/callback-links.h"
#include "accounts/keychain-account-credentials.h"
#include "app/app-hooks.h"
#include "app/app-views.h"
#include "app/command-line.h"
#include "app/interface-language.h"
#include "app/language-relaunch.h"
#include "app/launch-content.h"
#include "app/previous-process.h"
#include "app/setup-window.h"
#include "base/async-cancellation.h"
#include "base/async-worker.h"
#include "base/error.h"
#include "base/start-phases.h"
#include "content-store/content-library.h"
#include "content-store/content-remote.h"
#include "content-store/content-store-lock.h"
#include "content-store/launch-content-check.h"
#include "content/product-error.h"
#include "flow-ui/quick/content-download.h"
#include "model/model-start-support.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/user-settings.h"
#include "platform/app-process-control.h"
#include "platform/portable-update-setup.h"
#include "platform/qsettings-defaults.h"
#include "platform/system-browser.h"
#include "platform/system-events.h"
#include "store/identity-migration.h"
#include "store/language-override.h"
#include "store/migration-content-access.h"
#include "store/storage-layout-migration.h"
#include "store/upgrade-reconciliation.h"
#include "text/copy.h"
#include "ui/logic/site-previews.h"
#include "updater/app-updater.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <unistd.h>

namespace pellowmar {

namespace {

// The updater's process control: the framework's quit goes through the app's
// own quit path, which waits for the update's preparation.
class DelegateProcessControl : public AppProcessControl {
public:
    explicit DelegateProcessControl(PellowmarDelegate& delegate)
        : delegate_(&delegate)
    {
    }
    void requestQuit() override
    {
        if (delegate_)
            delegate_->requestQuit();
    }
    bool relaunch(const QString& program) override { return QtAppProcessControl().relaunch(program); }

private:
    QPointer<PellowmarDelegate> delegate_;
};

// The public web site the account page links to: the one origin the views
// use for the site, or nothing (and then no privacy link) when the one in
// force is refused.
std::string siteOrigin()
{
    const auto origin = SiteOrigin::configured();
    return origin ? origin->toString() : std::string();
}

} // namespace

PellowmarDelegate::PellowmarDelegate(PellowmarAppEnvironment environment, QStringList arguments, DelegateShell shell,
    QObject* parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , arguments_(std::move(arguments))
    , shell_(std::move(shell))
    , links_(std::make_unique<CallbackLinks>())
{
}

PellowmarDelegate::~PellowmarDelegate()
{
    // The model's flows and the views go before what they use.
    window_.reset();
    model_.reset();
}

void PellowmarDelegate::applicationDidFinishLaunching()
{
    launchFlow_ = FlowTask::start([this](CancellationToken token) { return launchTask(std::move(token)); });
}

QCoro::Task<> PellowmarDelegate::launchTask(CancellationToken token)
{
    QPointer<PellowmarDelegate> self(this);
    // A start that fails before the launch reaches its language step speaks
    // the language the preference stands for already: the user's choice, or
    // the system's preferred languages.
    UILanguage::setCurrent(preferredInterfaceLanguage(*environment_.defaults));
    if (const auto previous = relaunchAfterProcess(arguments_, ::getpid())) {
        std::exception_ptr failure;
        try {
            co_await waitForProcessToEnd(*previous, shell_.sleep);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            showStartFailure(failure);
            co_return;
        }
    }
    // Only once the previous process is gone can this one be the only one.
    if (shell_.becomeOnlyInstance && !shell_.becomeOnlyInstance()) {
        shell_.quitNow();
        co_return;
    }
    if (prepareLaunch())
        co_await launchOnContent(token);
    if (!self)
        co_return;
    launched_ = true;
    const QStringList early = std::exchange(earlyLinks_, {});
    if (!early.isEmpty())
        receive(early);
    emit launchFinished();
}

void PellowmarDelegate::showStartFailure(std::exception_ptr error)
{
    shell_.alert(Copy::text("pellowmar 暂时无法打开", UILanguage::current()), describeError(error),
        Copy::text("退出", UILanguage::current()), [self = QPointer<PellowmarDelegate>(this)] {
            if (self)
                self->shell_.quitNow();
        });
}

bool PellowmarDelegate::prepareLaunch()
{
    const auto stop = [this](std::exception_ptr failure) {
        showStartFailure(std::move(failure));
        return false;
    };
    // 1. Resources.
    if (shell_.resourcesFolder.empty() || !std::filesystem::is_directory(shell_.resourcesFolder))
        return stop(std::make_exception_ptr(ProductError::invalidContent()));
    Defaults& defaults = *environment_.defaults;
    try {
        // 2. and 3. The shared store and its layout.
        store_ = SharedStore::appGroup();
        contentLock_ = std::make_unique<ContentStoreLock>(*store_);
        const ContentLibrary reader(*store_);
        const MigrationContentAccess access = contentAccess(reader);
        migrateStorageLayout(*store_, access);

        // 4. The earlier product's data. Its program never runs on this
        // desktop, so there is no running copy to wait for.
        if (environment_.migrateLegacyIdentity) {
            legacyRoot_ = store_->legacyRoot(std::string(SharedStore::legacyAppGroupIdentifier()));
            QSettingsDefaults legacyDefaults(std::string(IdentityMigration::legacySuiteName));
            IdentityMigration::migrate(store_->root(), legacyRoot_, &legacyDefaults, defaults, access);
        }
    } catch (...) {
        return stop(std::current_exception());
    }

    markStartPhase("store ready");

    // 5. Interface language.
    const LanguagePreference preference = settings::language.read(defaults);
    UILanguage::setCurrent(preference.resolved());
    writeLanguageOverride(preference, defaults);
    if (runningLanguage(arguments_, defaults) != preference.resolved()) {
        relaunchAtLaunch();
        return false;
    }

    try {
        // 6. Upgrade journal.
        // The list of downloaded performers it rebuilds first is rebuilt with
        // the content's reading (step 13), which reads the versions' files
        // once for every question of the launch.
        UpgradeHooks hooks = upgradeHooks(environment_.defaults);
        hooks.reconcileDownloadedPerformers = [](const SharedStore&) {};
        reconcileUpgrade(buildVersionString(), *store_, hooks);
    } catch (...) {
        return stop(std::current_exception());
    }

    markStartPhase("upgrade journal");

    // 7. Self-updater.
    processControl_ = std::make_unique<DelegateProcessControl>(*this);
    updater_ = std::make_unique<AppUpdater>(environment_.build ? *environment_.build : buildInfo(), environment_.updateFramework
            ? environment_.updateFramework
            : portableUpdateFrameworkFactory(*processControl_));
    updater_->setPrepareForInstallation([self = QPointer<PellowmarDelegate>(this)](std::string version, std::int64_t build) -> QCoro::Task<> {
        if (!self)
            throw ProductError::storageUnavailable();
        co_await self->prepareInstallation(std::move(version), build);
    });
    updater_->setAlertPresenter([this](const std::string& message, const std::string& informative) {
        shell_.alert(message, informative, {}, {});
    });
    connect(updater_.get(), &AppUpdater::changed, this, [this] { scheduleStatusRebuild(30, updaterRebuild_); });
    updater_->start();

    markStartPhase("updater started");

    // 8. Account: the stored session, then its restore, both in the
    // background. The keychain is read off the main thread: a locked keyring
    // may hold the read for minutes behind its unlock prompt, and the launch,
    // the window and later starts' links do not wait for it.
    account_ = environment_.makeAccountStore ? environment_.makeAccountStore()
                                             : std::make_unique<AccountStore>(AccountAPI(),
                                                   std::make_shared<KeychainAccountCredentials>());
    accountView_ = std::make_shared<AccountViewObject>(*account_, *links_, siteOrigin(), openInSystemBrowser);
    // Nobody asked for this restore: an account service out of reach at start
    // goes to the log, and the account page stays calm. A keychain that
    // refused the stored session is shown, and the restore, which would ask
    // it again, is left out.
    account_->perform(true, [store = QPointer<AccountStore>(account_.get())](CancellationToken cancel) -> QCoro::Task<> {
        if (!store)
            co_return;
        co_await store->loadStoredSession(cancel);
        if (store && !store->failure())
            co_await store->restore(std::move(cancel));
    }, AccountStore::Trigger::app);

    markStartPhase("account loaded");

    // 9. Content library.
    try {
        library_ = std::make_shared<ContentLibrary>(*store_,
            environment_.contentRemote ? environment_.contentRemote() : ContentRemote::configured());
    } catch (...) {
        return stop(std::current_exception());
    }

    // 10. to 12. Window, status item, status menu.
    if (shell_.desktop) {
        makeWindow();
        markStartPhase("window made");
        makeStatusItemAfterFirstFrame();
    } else {
        rebuildStatusMenu();
    }
    return true;
}

QCoro::Task<> PellowmarDelegate::launchOnContent(CancellationToken token)
{
    QPointer<PellowmarDelegate> self(this);
    // 13. Content. Housekeeping, the content check and what the model is made
    // of are read on a content worker: content at every limit takes seconds
    // to read, and meanwhile the event loop answers later starts and quits.
    auto read = [store = *store_, resources = shell_.resourcesFolder] { return readLaunchContent(store, resources); };
    markStartPhase("content reading");
    LaunchContent content;
    try {
        content = co_await runOnContentWorker(token, std::move(read));
    } catch (const CancelledError&) {
        co_return;
    }
    if (!self)
        co_return;
    markStartPhase("content checked");
    if (content.upgradeFailure) {
        showStartFailure(content.upgradeFailure);
        co_return;
    }
    if (!content.live || !content.servesLaunch) {
        // The first download completes what the launch lacks; when the
        // service's content for it is refused, the start goes on with another
        // performer the live version can serve.
        showInitialDownload(content.live && content.fallback ? content.live : std::nullopt);
        co_return;
    }
    co_await startModelOrDownload(content.live->folder, content.live->changed, std::move(content.start));
    if (self && model_)
        startContentUpdate(model_->state().draft.performer.empty()
                ? std::nullopt
                : std::optional(model_->state().draft.performer),
            content.live->index);
}

QCoro::Task<> PellowmarDelegate::startModelOrDownload(std::filesystem::path contentFolder, bool promoted,
    StartContent content)
{
    QPointer<PellowmarDelegate> self(this);
    try {
        startModel(contentFolder, promoted, std::move(content));
        co_return;
    } catch (const ProductError& error) {
        if (error.kind() != ProductError::Kind::invalidContent) {
            showStartFailure(std::current_exception());
            co_return;
        }
    } catch (...) {
        showStartFailure(std::current_exception());
        co_return;
    }
    // Invalid content: the version goes, and the first download brings it
    // again. Removing a version folder is file work for a worker.
    auto discard = [store = *store_] { ContentLibrary(store).discardCurrentContent(); };
    co_await runOnWorker(CancellationToken(), std::move(discard));
    if (self)
        showInitialDownload();
}

void PellowmarDelegate::makeWindow()
{
    window_ = std::make_unique<SetupWindow>(environment_.autosaveWindowFrame ? environment_.defaults : nullptr);
    // The main window's views load on the engine's loader thread while the
    // launch goes on; the model's pictures come with the model.
    prepareAppViewEngine(*window_->engine(), nullptr);
    window_->preloadView(QStringLiteral("MainWindowContent"));
    connect(window_.get(), &SetupWindow::closing, this, [this] {
        if (model_)
            model_->setFrequencyMenu(false);
    });
    connect(window_.get(), &SetupWindow::mainMenuRequested, this, [this](const QPoint& at) {
        if (mainMenu_)
            popUpMainMenu(at);
    });
}

void PellowmarDelegate::relaunchAtLaunch()
{
    try {
        shell_.startRelaunchedInstance();
    } catch (...) {
        return showStartFailure(std::current_exception());
    }
    // Nothing else exists yet: no update can be pending.
    shell_.quitNow();
}

void PellowmarDelegate::startContentUpdate(std::optional<std::string> performer,
    std::shared_ptr<const VersionIndex> live)
{
    contentUpdateTask_ = FlowTask::start([library = library_, performer = std::move(performer),
                                             live = std::move(live)](CancellationToken token) -> QCoro::Task<> {
        co_await library->transfers().enter();
        ContentTransfers::Hold hold(library->transfers());
        if (token.isCancelled())
            co_return;
        try {
            co_await library->sync(performer, false, castCheck(), [](double) {}, token, live);
        } catch (...) {
            // A version it could not fetch is fetched at a later launch.
        }
    });
}

QCoro::Task<> PellowmarDelegate::stopContentUpdateTask()
{
    const FlowTask task = std::exchange(contentUpdateTask_, {});
    if (!task)
        co_return;
    task.cancel();
    co_await task.finished();
}

} // namespace pellowmar
