#include "app/live-system-services.h"

#include "app/build-configuration.h"
#include "app/desktop-entry.h"
#include "app/widget-host-readiness.h"
#include "app/widget-host-start.h"
#include "base/async-sleep.h"
#include "base/async-worker.h"
#include "base/file.h"
#include "detection/gallery-locator.h"
#include "detection/stage-overlay-panel.h"
#include "detection/widget-inventory.h"
#include "platform/autostart-entry.h"
#include "platform/widget-center-error.h"
#include "platform/widget-center.h"
#include "platform/window-system.h"
#include "platform/x11-window-system.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QWindow>

#include <algorithm>

#include <cerrno>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pellowmar {

namespace {

AutostartEntry loginItem()
{
    const auto folder = AutostartEntry::userFolder();
    if (!folder)
        throw FileError("find the autostart folder", "~/.config/autostart", ENOENT);
    return AutostartEntry(*folder, buildconfig::appID, QCoreApplication::applicationFilePath().toStdString(),
        desktopEntryNameAndComment().toStdString());
}

// One connection to the window server for every capture and window query,
// opened when first needed.
std::shared_ptr<WindowSystem> windowSystem()
{
    static std::mutex lock;
    static std::shared_ptr<WindowSystem> shared;
    std::lock_guard guard(lock);
    if (!shared)
        shared = openX11WindowSystem();
    return shared;
}

double monotonicSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QCoro::Task<GalleryCapture> captureOnWorker(GridSize grid, std::vector<std::int64_t> order,
    std::optional<ReferenceTiles> references, SystemServices::Progress progress, CancellationToken token)
{
    QObject* mainThread = QCoreApplication::instance();
    auto work = [grid, order = std::move(order), references = std::move(references), progress, mainThread](
                    const CancellationToken& cancellation) {
        // Progress is posted to the main thread, never waited for: a main
        // thread that is quitting waits for this scan and answers nothing. It
        // still arrives before the result, which is posted after it.
        GalleryLocator::Progress forward;
        if (progress) {
            forward = [progress, mainThread](const GalleryScanProgress& step) {
                QMetaObject::invokeMethod(mainThread, [progress, step] { progress(step); }, Qt::QueuedConnection);
            };
        }
        return GalleryLocator(*windowSystem()).locate(grid, order, references, forward, cancellation);
    };
    co_return co_await runOnWorker(token, std::move(work));
}

// How soon the screen is read again while a host the app started brings its
// widgets up.
constexpr std::chrono::milliseconds comingUpLookAgain {500};

// The hosts whose widgets did not all show, or were not all drawn, in the
// time allowed, and have not said since that they are.
HostsWaitedFor& hostsNeverShown()
{
    static HostsWaitedFor hosts;
    return hosts;
}

HostsWaitedFor& hostsNeverDrawn()
{
    static HostsWaitedFor hosts;
    return hosts;
}

// The host's answers, asked with the pauses of `token`'s flow.
HostWaiting hostWaiting(const CancellationToken& token)
{
    HostWaiting waiting;
    waiting.ask = [] { return currentWidgetConfigurations(); };
    waiting.startHost = &startWidgetHostIfNeeded;
    waiting.pause = [token](std::chrono::milliseconds pause) { return sleepFor(token, pause); };
    waiting.startTime = widgetHostStartTime;
    return waiting;
}

QCoro::Task<GalleryCapture> locateOnWorker(GridSize grid, std::vector<std::int64_t> order,
    std::optional<ReferenceTiles> references, SystemServices::Progress progress, CancellationToken token)
{
    const bool comparesScenes = references.has_value();
    auto capture = [=] {
        return captureWhileHostComesUp([=] { return captureOnWorker(grid, order, references, progress, token); },
            &widgetHostComingUp, [token](std::chrono::milliseconds pause) { return sleepFor(token, pause); },
            comingUpLookAgain);
    };
    if (!comparesScenes)
        return capture();
    // The scenes are compared once the host has drawn what its receipts say.
    return captureOnceDrawn({capture,
        [token] {
            HostWaiting waiting = hostWaiting(token);
            waiting.waitedFor = &hostsNeverDrawn();
            return widgetsOnceDrawn(std::move(waiting));
        },
        [token] { return reloadWidgetHost(token); }});
}

// The widget host is a program of its own that may end at any time (a crash,
// a session tool, a person): when it no longer answers, the app starts it
// again and asks the new one once it listens. A host that was started a
// moment ago (by the launch, or a follow tick that found its windows gone)
// is waited for the same way, and so are its widgets, which show seconds
// after it answers. The widgets' answer also tells the window list how many
// pixels make one of the host's points, so that its windows are measured as
// it lays them out.
QCoro::Task<std::vector<ConfiguredWidget>> inventoryRestartingHost(CancellationToken token)
{
    HostWaiting waiting = hostWaiting(token);
    waiting.waitedFor = &hostsNeverShown();
    WidgetConfigurations answer = co_await widgetsOnceShown(std::move(waiting));
    widgetHostAnswered(answer.shown == true);
    windowSystem()->setHostScales(std::move(answer.scales));
    co_return configuredWidgets(answer.widgets);
}

// Normal windows stand over the widgets, which live below them: the app's own
// window, once shown, covers the tiles it overlaps, whether or not the window
// manager has mapped it yet.
bool ownWindowCovers(const QWindow* window, const std::vector<TileMatch>& tiles)
{
    if (!window || !window->isVisible() || window->windowStates().testFlag(Qt::WindowMinimized))
        return false;
    const QRect frame = window->frameGeometry();
    const Rect own(frame.x(), frame.y(), frame.width(), frame.height());
    try {
        // A neighbour that only touches a tile's edge is not a cover.
        return std::any_of(tiles.begin(), tiles.end(), [&](const TileMatch& tile) {
            return windowSystem()->toOwnPoints(tile.frame).insetBy(1, 1).intersects(own);
        });
    } catch (const WindowSystemError&) {
        return false;
    }
}

// The launch's reading of the motion setting, started ahead.
std::mutex motionAheadLock;
std::optional<std::shared_future<bool>> motionAhead;

std::optional<std::shared_future<bool>> takeMotionReadAhead()
{
    std::lock_guard guard(motionAheadLock);
    return std::exchange(motionAhead, std::nullopt);
}

} // namespace

void readDesktopMotionAhead()
{
    std::lock_guard guard(motionAheadLock);
    if (!motionAhead)
        motionAhead = std::async(std::launch::async, &desktopReducesMotion).share();
}

bool desktopReducesMotion()
{
    QProcess settings;
    settings.start(QStringLiteral("gsettings"),
        {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")});
    if (!settings.waitForFinished(1000) || settings.exitStatus() != QProcess::NormalExit || settings.exitCode() != 0) {
        settings.kill();
        return false;
    }
    return settings.readAllStandardOutput().trimmed() == "false";
}

SystemServices liveSystemServices(std::function<void()> terminate, std::function<QWindow*()> ownWindow)
{
    SystemServices services;
    // X11 lets every client read the screen; there is nothing to ask for.
    services.screenCapture = [] { return true; };
    services.requestScreenCapture = [] {};
    services.reloadWidgets = &reloadWidgetHost;
    services.loginItemEnabled = [] {
        const auto folder = AutostartEntry::userFolder();
        return folder && loginItem().isEnabled();
    };
    services.setLoginItem = [](bool enabled) { loginItem().setEnabled(enabled); };
    services.loginItemFolder = [] { return AutostartEntry::userFolderText(); };
    services.openWidgetGallery = [](GridSize grid) { openWidgetGallery(int(grid.rows), int(grid.columns)); };
    // The X11 desktop has no privacy settings for screen capture.
    services.openPrivacySettings = [] {};
    services.reduceMotion = [] {
        // The model's start takes the reading begun at launch, which is done
        // by then; later readings run on workers and ask afresh.
        if (const auto ahead = takeMotionReadAhead())
            return ahead->get();
        return desktopReducesMotion();
    };
    services.systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    services.inventory = [](CancellationToken token) { return inventoryRestartingHost(std::move(token)); };
    services.locate = &locateOnWorker;
    services.windows = [ownWindow](const std::vector<TileMatch>& tiles) {
        GalleryWindowState state = GalleryLocator(*windowSystem()).windowState(tiles);
        if (state.matches && !state.covered && ownWindow)
            state.covered = ownWindowCovers(ownWindow(), *state.matches);
        // No host window at all while the app follows its widgets: the host
        // may have ended. One that still answers is left alone.
        if (state.hostWindows.empty())
            startWidgetHostIfNeeded();
        return state;
    };
    services.displays = []() -> std::optional<std::vector<DisplayFrame>> {
        try {
            std::vector<DisplayFrame> frames;
            for (const DisplayInfo& display : windowSystem()->displays())
                frames.push_back({display.displayID, display.frame});
            return frames;
        } catch (const WindowSystemError&) {
            return std::nullopt;
        }
    };
    services.makeOverlay = [](std::shared_ptr<StagePlayer> player) {
        return makeDesktopOverlayPanel(std::move(player), windowSystem());
    };
    services.sleep = [](std::chrono::nanoseconds duration, CancellationToken token) {
        return sleepFor(std::move(token), std::chrono::ceil<std::chrono::milliseconds>(duration));
    };
    services.uptime = &monotonicSeconds;
    services.terminate = std::move(terminate);
    return services;
}

} // namespace pellowmar
