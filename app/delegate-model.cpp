// The delegate's model start: the model on the current content, the
// per-launch bookkeeping that needs it, the views in the window, the status
// menu's subscription, the event monitors and system observers, then the
// launch locate or the window.
#include "app/pellowmar-delegate.h"

#include "account-ui/quick/account-view-object.h"
#include "app/app-hooks.h"
#include "app/app-views.h"
#include "app/launch-content.h"
#include "app/model-start-rules.h"
#include "app/setup-window.h"
#include "base/start-phases.h"
#include "content-store/content-library.h"
#include "model/model-content.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "platform/freed-memory.h"
#include "platform/qsettings-defaults.h"
#include "platform/system-events.h"
#include "store/defaults.h"
#include "store/identity-migration.h"
#include "ui/quick/overlay-frames.h"
#include "ui/quick/window-event-filter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace pellowmar {

namespace {

// The most device pixels a point of any screen has: the main window may be
// moved to any of them. An X11 session usually gives every screen one figure.
double largestDisplayScale()
{
    double scale = 1;
    for (const QScreen* screen : QGuiApplication::screens())
        scale = std::max(scale, screen->devicePixelRatio());
    return scale;
}

} // namespace

void PellowmarDelegate::startModel(const std::filesystem::path& contentFolder, bool promoted, StartContent content)
{
    if (shell_.desktop && !window_)
        return;
    if (content.failure)
        std::rethrow_exception(content.failure);

    ModelStart inputs;
    inputs.contentFolder = contentFolder;
    inputs.resourcesFolder = shell_.resourcesFolder;
    inputs.storeRoot = store_->root();
    inputs.defaults = environment_.defaults;
    inputs.services = shell_.systemServices();
    // The desktop's sleep news reaches the model through the sources the
    // delegate listens to; the person's play reaches those sources back.
    if (!inputs.services.userPresent) {
        QPointer<PellowmarDelegate> delegate(this);
        inputs.services.userPresent = [delegate] {
            // installObservers alone fills the field, with the sources.
            if (delegate && delegate->systemEvents_)
                delegate->systemEvents_->userPresent();
        };
    }
    inputs.library = library_.get();
    inputs.content = std::make_shared<LibraryContentHooks>(*library_);
    inputs.account = accountView_;
    inputs.displayScale = largestDisplayScale();
    std::unique_ptr<PellowmarModel> model = PellowmarModel::start(std::move(inputs), std::move(*content.model));
    markStartPhase("model made");

    // The earlier product's data is retired once this app's content is known
    // to be intact.
    if (environment_.migrateLegacyIdentity) {
        QSettingsDefaults legacyDefaults(std::string(IdentityMigration::legacySuiteName));
        IdentityMigration::retireLegacyData(store_->root(), legacyRoot_, &legacyDefaults,
            IdentityMigration::legacySuiteName, contentAccess(*library_));
    }

    QPointer<PellowmarDelegate> self(this);
    model->setStopContentUpdates([self]() -> QCoro::Task<> {
        if (self)
            co_await self->stopContentUpdateTask();
    });
    model_ = std::move(model);
    model_->applySharedPreferences();
    model_->setRelaunchForLanguage([self] {
        if (self)
            self->restartForLanguage();
    });
    if (updater_)
        model_->setUpdater(std::make_shared<AppUpdaterHooks>(*updater_));
    model_->setBringWindowToFront([self] {
        if (self)
            self->bringWindowToFront();
    });
    store_->recordAppIdentity(buildVersionString());
    // The downloaded-performer list was rebuilt beside the content's reading.
    if (content.bookkeeping)
        std::rethrow_exception(content.bookkeeping);
    if (library_) {
        FlowTask::start([library = library_](CancellationToken) -> QCoro::Task<> {
            try {
                co_await library->pruneUnusedPerformers();
            } catch (...) {
                // The next change of the draft or the next launch prunes again.
            }
        });
    }
    checkWidgetBuild(promoted);
    markStartPhase("launch bookkeeping");

    installViews();
    markStartPhase("views made");
    rebuildStatusMenu();
    connect(model_.get(), &PellowmarModelSurface::revisionChanged, this, [this] {
        scheduleStatusRebuild(60, modelRebuild_);
    });
    // The start read the content and decoded the sprites; a scan of the
    // widgets drew and read tiles: each leaves freed memory behind.
    scheduleFreedMemoryReturn();
    connect(model_.get(), &PellowmarModelSurface::busyChanged, this, [this] {
        if (model_ && !model_->busy())
            scheduleFreedMemoryReturn();
    });
    installObservers();
    markStartPhase("observers");

    if (chooseStartAction())
        FlowTask::start([this](CancellationToken) { return showWindowAfterLaunchLocate(); });
    else
        bringWindowToFront();
    markStartPhase("window shown");
    applyPendingSelection();
}

void PellowmarDelegate::checkWidgetBuild(bool promoted)
{
    Defaults& defaults = *environment_.defaults;
    const auto fingerprint = widgetBuildFingerprint(widgetExtensionPath());
    const auto action = widgetBuildAction(fingerprint, fingerprint ? defaults.string(lastWidgetBuildKey) : std::nullopt,
        promoted);
    if (action.reload)
        model_->reloadWidgetsSoon();
    if (action.store)
        defaults.set(lastWidgetBuildKey, PropertyListValue(*action.store));
}

void PellowmarDelegate::installViews()
{
    if (!window_)
        return;
    prepareAppViewEngine(*window_->engine(), model_.get());
    markStartPhase("view engine ready");
    connect(window_.get(), &QQuickWindow::frameSwapped, this, [] { markStartPhase("first frame"); },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    QObject* root = window_->showView(QStringLiteral("MainWindowContent"),
        {{QStringLiteral("appModel"), QVariant::fromValue<QObject*>(model_.get())}});
    frames_ = root ? root->property("frames").value<OverlayFrames*>() : nullptr;
    // A window smaller than the canvas shows each page from its top, toolbar
    // and back button included, whatever the page before was scrolled to.
    connect(model_.get(), &PellowmarModelSurface::pageChanged, window_.get(), &SetupWindow::scrollToTop,
        Qt::UniqueConnection);
    if (monitors_)
        window_->removeEventFilter(monitors_);
    monitors_ = new WindowEventFilter(model_.get(), frames_, window_.get());
    window_->installEventFilter(monitors_);
}

void PellowmarDelegate::installObservers()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QPointer<PellowmarModel> model(model_.get());
    auto relay = [model](void (PellowmarModel::*operation)()) {
        return [model, operation] {
            if (model)
                (model.data()->*operation)();
        };
    };
    systemEvents_ = listenToSystemEvents({
        .sleep = relay(&PellowmarModel::suspendForSystemSleep),
        .wake = relay(&PellowmarModel::systemDidBecomeActive),
        .screensChanged = relay(&PellowmarModel::refitOverlay),
        .desktopChanged = relay(&PellowmarModel::activeSpaceDidChange),
        .activated = relay(&PellowmarModel::applicationDidBecomeActive),
        .localeChanged = relay(&PellowmarModel::localeDidChange),
        .accessibilityChanged = relay(&PellowmarModel::accessibilityOptionsDidChange),
    });
}

bool PellowmarDelegate::chooseStartAction()
{
    const ModelState& state = model_->state();
    const StartAction action = pellowmar::chooseStartAction({
        .automaticUpgradeReplacement = model_->automaticUpgradeReplacement(),
        .page = state.page,
        .published = state.publication.has_value(),
        .live = state.live,
        .screenCapture = model_->services().screenCapture && model_->services().screenCapture(),
    });
    switch (action) {
    case StartAction::contentLocate:
        model_->locate(LocateKind::of(LocateReason::Content));
        return true;
    case StartAction::launchLocate:
        model_->locate(LocateKind::of(LocateReason::Launch));
        return true;
    case StartAction::relocationNeeded:
        // The X11 desktop always lets the app capture; the model asks for a
        // relocation itself when a capture fails.
    case StartAction::showWindow:
        break;
    }
    return false;
}

QCoro::Task<> PellowmarDelegate::showWindowAfterLaunchLocate()
{
    QPointer<PellowmarDelegate> self(this);
    for (int check = 1; check <= 20; ++check) {
        if (!self || !model_)
            co_return;
        const ModelState& state = model_->state();
        if (!(state.busy && state.lastKind == LocateKind::of(LocateReason::Launch)) || check == 20)
            break;
        try {
            co_await shell_.sleep(std::chrono::milliseconds(100));
        } catch (...) {
            // A cancelled wait counts as a finished one.
        }
    }
    if (self)
        bringWindowToFront();
}

void PellowmarDelegate::bringWindowToFront()
{
    if (!window_)
        return;
    window_->bringToFront();
    // A window shown over the widgets pauses the performer before its first
    // frame, not at the next look at the widgets seconds later.
    if (model_)
        model_->followTick();
}

void PellowmarDelegate::scheduleFreedMemoryReturn()
{
    if (!freedMemoryReturn_) {
        freedMemoryReturn_ = new QTimer(this);
        freedMemoryReturn_->setSingleShot(true);
        // Long enough for the objects deleted later and the worker threads'
        // last frees to be done.
        freedMemoryReturn_->setInterval(2000);
        connect(freedMemoryReturn_, &QTimer::timeout, this, [] { returnFreedMemory(); });
    }
    freedMemoryReturn_->start();
}

} // namespace pellowmar
