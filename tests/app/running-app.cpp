/*
 * Builds the harness around the real app. widgetApplication makes the one QApplication, and
 * runUntil polls a condition while turning the event loop. TestUser points HOME and the XDG
 * variables into a temporary folder. Companions runs the content service and widget host as child
 * processes and exports the content origin. RunningApp gives PellowmarDelegate a DelegateShell
 * whose callbacks record alerts and quit requests in its own fields, then finds, presses and reads
 * Quick items by walking its window's item tree.
 */
#include "tests/app/running-app.h"

#include "app/app-environment.h"
#include "app/language-relaunch.h"
#include "app/live-system-services.h"
#include "app/pellowmar-delegate.h"
#include "app/setup-window.h"
#include "app/single-instance.h"
#include "app/widget-host-start.h"
#include "base/async-sleep.h"
#include "model/pellowmar-model.h"
#include "platform/window-system.h"
#include "store/shared-store.h"
#include "tests/support/demo-content-folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItemGrabResult>
#include <QTest>

#include <sys/stat.h>

namespace pellowmar::test {

void widgetApplication()
{
    // A second call, or one after something else made the application object, returns here.
    if (QCoreApplication::instance())
        return;
    // Static because QApplication keeps referring to argc and argv for its whole life, which
    // outlasts this function.
    static int argc = 1;
    static char name[] = "pellowmar";
    static char* argv[] = {name, nullptr};
    chooseViewRenderer();
    auto* application = new QApplication(argc, argv); // lives as long as the test program
    QApplication::setApplicationName(QStringLiteral("pellowmar"));
    // Closing a window does not quit the application, which later apps in the same program reuse.
    QApplication::setQuitOnLastWindowClosed(false);
    (void)application;
}

bool runUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before any wait, so one that already holds returns at once.
    while (!ready()) {
        if (clock.elapsed() > deadline.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Each turn waits at least 10 ms, so a 5 s deadline checks the condition at most about 500
        // times.
        QTest::qWait(10);
    }
    return true;
}

TestUser::TestUser()
{
    const std::filesystem::path root = folder_.path();
    for (const char* name : {"data", "config", "cache", "runtime"})
        std::filesystem::create_directories(root / name);
    ::chmod((root / "runtime").c_str(), 0700);
    const std::pair<const char*, std::filesystem::path> folders[] = {{"HOME", root}, {"XDG_DATA_HOME", root / "data"},
        {"XDG_CONFIG_HOME", root / "config"}, {"XDG_CACHE_HOME", root / "cache"},
        {"XDG_RUNTIME_DIR", root / "runtime"}};
    // Each ScopedEnv lives in variables_, so the values hold until this object goes, and programs
    // started meanwhile inherit them.
    for (const auto& [name, path] : folders)
        variables_.push_back(std::make_unique<ScopedEnv>(name, path.string()));
}

std::filesystem::path TestUser::container() const
{
    // The group's folder under the XDG_DATA_HOME set above: home/data/identifier.
    return folder_.path() / "data" / std::string(SharedStore::appGroupIdentifier());
}

std::filesystem::path TestUser::stateFolder() const
{
    return container() / std::string(SharedStore::stateFolderPath);
}

namespace {

void stopProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    // Asks the process to end first, giving it 5 s. It is killed only if it did not end, and then
    // waited on up to 5 s more before the QProcess is dropped.
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

} // namespace

Companions::~Companions()
{
    stopProcess(host_);
    stopProcess(content_);
}

QString Companions::serveContent(const std::filesystem::path& site, int port)
{
    QStringList arguments {QString::fromStdString(site.string())};
    // Port 0 passes no port argument, which leaves the choice to the script.
    if (port)
        arguments << QString::number(port);
    content_ = std::make_unique<QProcess>();
    content_->start(QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh"), arguments);
    // The origin is the script's first output line. It gets 10 s to start and 30 s for that line,
    // else the origin is empty. The process stays in content_ either way, so stopContent and the
    // destructor still end it.
    if (!content_->waitForStarted(10000) || !content_->waitForReadyRead(30000))
        return {};
    const QString origin = QString::fromUtf8(content_->readLine()).trimmed();
    // The earlier values go first: each restores what it found when it goes.
    site_.reset();
    endpoint_.reset();
    // The endpoint is the origin plus a trailing slash: origin O gives O/.
    endpoint_ = std::make_unique<ScopedEnv>("PELLOWMAR_CONTENT_ENDPOINT", (origin + "/").toStdString());
    site_ = std::make_unique<ScopedEnv>("PELLOWMAR_SITE_ORIGIN", origin.toStdString());
    return origin;
}

void Companions::stopContent()
{
    stopProcess(content_);
}

bool Companions::startWidgetHost()
{
    host_ = std::make_unique<QProcess>();
    // The host's output goes straight to this process's own output, so it shows in the test log
    // and is never read here.
    host_->setProcessChannelMode(QProcess::ForwardedChannels);
    host_->start(QStringLiteral(PELLOWMAR_WIDGET_HOST), {});
    if (!host_->waitForStarted(10000))
        return false;
    // Ready once a separate list command exits cleanly, retried until 30 s pass.
    return runUntil([this] { return host({QStringLiteral("list")}).has_value(); }, std::chrono::seconds(30));
}

std::optional<QString> Companions::host(const QStringList& arguments)
{
    QProcess command;
    command.start(QStringLiteral(PELLOWMAR_WIDGET_HOST), arguments);
    // The event loop keeps turning: the app in this process answers the
    // window server meanwhile.
    if (!runUntil([&] { return command.state() == QProcess::NotRunning; }, std::chrono::seconds(20)))
        return std::nullopt;
    // A crash or a non-zero exit fails, as does running past 20 s. Output is read only after a
    // clean end.
    if (command.exitStatus() != QProcess::NormalExit || command.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(command.readAllStandardOutput());
}

RunningApp::RunningApp(QString relaunchedProgram)
{
    widgetApplication();
    instance_ = std::make_unique<SingleInstance>();
    DelegateShell shell;
    // The person closes each alert at once.
    shell.alert = [this](const std::string& message, const std::string& informative, const std::string&,
                      const std::function<void()>& closed) {
        // Recorded as message and informative text on two lines; the third argument is ignored.
        // closed runs before this returns, so code waiting on the alert goes on synchronously.
        alerts_.push_back(message + "\n" + informative);
        if (closed)
            closed();
    };
    // The app's request to end its process only sets quitAllowed_, which launch, quit and
    // quitRequested read. The process goes on.
    shell.quitNow = [this] { quitAllowed_ = true; };
    shell.sleep = [](std::chrono::milliseconds duration) { return sleepFor({}, duration); };
    shell.resourcesFolder = PELLOWMAR_UI_RESOURCES;
    // True only when this process holds the single-instance claim.
    shell.becomeOnlyInstance = [this] { return instance_->becomePrimary() == SingleInstance::Claim::primary; };
    shell.startRelaunchedInstance = [program = std::move(relaunchedProgram)] {
        // An empty program throws, so a journey that reaches a relaunch fails instead of starting
        // anything.
        if (program.isEmpty())
            throw std::runtime_error("a journey does not relaunch");
        const PellowmarAppEnvironment environment = PellowmarAppEnvironment::live();
        startRelaunchedInstance(program, *environment.defaults);
    };
    shell.systemServices = [this] {
        return liveSystemServices(
            [this] {
                // delegate_ is null while the delegate is still being built and after the
                // destructor resets it, so both callbacks check it.
                if (delegate_)
                    delegate_->requestQuit();
            },
            [this]() -> QWindow* { return delegate_ ? delegate_->window() : nullptr; });
    };
    delegate_ = std::make_unique<PellowmarDelegate>(PellowmarAppEnvironment::live(),
        QStringList {QStringLiteral("pellowmar")}, std::move(shell));
    // As the program does: a desktop session's first start brings the host up.
    QObject::connect(delegate_.get(), &PellowmarDelegate::launchFinished, [this] {
        // launched_ ends launch's wait.
        launched_ = true;
        startWidgetHostIfNeeded();
    });
    // Later starts of the program hand their links to this app.
    QObject::connect(instance_.get(), &SingleInstance::received, delegate_.get(), &PellowmarDelegate::receive);
}

RunningApp::~RunningApp()
{
    // Both go before the deferred deletes below run, so objects they hand to deleteLater are freed
    // here rather than under a later app.
    delegate_.reset();
    instance_.reset();
    // Objects the app's windows and tasks left for later go with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool RunningApp::launch(std::chrono::milliseconds deadline)
{
    delegate_->applicationDidFinishLaunching();
    // Also true when the app asked to quit during launch (a relaunch or a failure). Callers tell
    // the two apart with quitRequested and model.
    return runUntil([this] { return launched_ || quitAllowed_; }, deadline);
}

bool RunningApp::quit(std::chrono::milliseconds deadline)
{
    delegate_->requestQuit();
    return runUntil([this] { return quitAllowed_; }, deadline);
}

PellowmarModel* RunningApp::model() const
{
    return delegate_->model();
}

SetupWindow* RunningApp::window() const
{
    return delegate_->window();
}

namespace {

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // Depth-first, each parent before its children. isVisible is Qt's effective visibility, so
    // nothing under a hidden parent matches.
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Shown: visible, with some opacity, all the way up.
bool shown(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        // Every ancestor is checked because an item's opacity does not include its parents'.
        // Opacity at or below 0.01 counts as hidden.
        if (!item->isVisible() || item->opacity() <= 0.01)
            return false;
    }
    return true;
}

void collectTexts(QQuickItem* item, std::vector<std::pair<QString, QQuickItem*>>& texts)
{
    // A hidden subtree is skipped whole.
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const QVariant text = item->property("text");
    // Text inputs are left out although they have a text property. Only QQuickText items with
    // non-blank text are kept.
    if (text.isValid() && text.canConvert<QString>() && !item->inherits("QQuickTextInput")) {
        const QString value = text.toString();
        if (!value.trimmed().isEmpty() && item->inherits("QQuickText"))
            texts.emplace_back(value, item);
    }
    for (QQuickItem* child : item->childItems())
        collectTexts(child, texts);
}

} // namespace

QQuickItem* RunningApp::item(const QString& objectName) const
{
    SetupWindow* view = window();
    if (!view || !view->contentItem())
        return nullptr;
    return findItem(view->contentItem(), objectName);
}

bool RunningApp::click(const QString& objectName)
{
    QQuickItem* target = item(objectName);
    // An item found but faded out, by its own opacity or an ancestor's, is not pressed.
    if (!target || !shown(target))
        return false;
    // The centre in scene coordinates, which are the window's: a 100 x 40 item at scene (20, 300)
    // is pressed at (70, 320).
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

std::vector<std::pair<QString, QQuickItem*>> RunningApp::visibleTexts() const
{
    std::vector<std::pair<QString, QQuickItem*>> texts;
    if (SetupWindow* view = window(); view && view->contentItem())
        collectTexts(view->contentItem(), texts);
    return texts;
}

void RunningApp::screenshot(const std::filesystem::path& file) const
{
    std::filesystem::create_directories(file.parent_path());
    // Nothing is saved when there is no window, though the folder is still made.
    if (SetupWindow* view = window())
        view->grabWindow().save(QString::fromStdString(file.string()));
}

std::filesystem::path demoSite() { return demoContent("site"); }

std::filesystem::path screenshotFolder(const std::string& test)
{
    return std::filesystem::path(PELLOWMAR_SCREENSHOTS) / test;
}

QImage screenPixels(const WindowSystem& windows, int x, int y, int width, int height)
{
    // Uses the first display only; its whole capture is cut to the area.
    const DisplayInfo display = windows.displays().front();
    return windows.capture(display).copy(x, y, width, height);
}

} // namespace pellowmar::test
