// The pellowmar program: the widget diagnosis mode, or the desktop app.
#include "app/alert-box.h"
#include "app/app-environment.h"
#include "app/command-line.h"
#include "app/desktop-entry.h"
#include "app/desktop-session.h"
#include "app/first-frame-warm-up.h"
#include "app/interface-language.h"
#include "app/language-relaunch.h"
#include "app/live-system-services.h"
#include "app/pellowmar-delegate.h"
#include "app/process-end.h"
#include "app/second-start.h"
#include "app/setup-window.h"
#include "app/single-instance.h"
#include "app/widget-diagnostics.h"
#include "app/widget-host-start.h"
#include "base/async-sleep.h"
#include "base/start-phases.h"
#include "base/work-cancellation.h"
#include "model/user-settings.h"
#include "platform/app-window-class.h"
#include "platform/crypto-library-exit.h"
#include "platform/freed-memory.h"
#include "platform/quit-signals.h"
#include "platform/build-tree.h"
#include "store/defaults.h"
#include "store/language-override.h"
#include "text/copy.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>

#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

using namespace pellowmar;

namespace {

QStringList argumentList(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

// The views' resources: installed beside the program; for a program that runs
// from its build tree, those of the source tree it was built from.
std::filesystem::path resourcesFolder()
{
    const QDir installed(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pellowmar/resources"));
    if (installed.exists() || !runsFromBuildTree())
        return installed.absolutePath().toStdString();
    return PELLOWMAR_UI_RESOURCES;
}

} // namespace

int main(int argc, char** argv)
{
    markStartPhase("main");
    limitRetainedMemory();
    keepCryptoLibraryUntilProcessEnd();
    const QStringList arguments = argumentList(argc, argv);
    if (wantsWidgetDiagnosis(arguments))
        WidgetDiagnostics::run(QString());
    if (wantsVersion(arguments)) {
        std::printf("pellowmar %s\n", buildVersionString().c_str());
        return 0;
    }

    // The override for the next launch is in place before the application
    // object exists.
    PellowmarAppEnvironment environment = PellowmarAppEnvironment::live();
    writeLanguageOverride(settings::language.read(*environment.defaults), *environment.defaults);

    if (!isX11Session(&processEnvironment)) {
        UILanguage::setCurrent(runningLanguage(arguments, *environment.defaults));
        std::fprintf(stderr, "%s\n", nonX11SessionMessage().c_str());
        return 1;
    }

    // From here to the end of the process, the signals that ask it to end
    // (a logout without a session manager, `kill`, Ctrl+C in a terminal, a
    // closed terminal) never end it where it stands: each waits for the event
    // loop and asks for the app's own quit, which cancels and awaits the
    // transfers, saves what is pending and ends with status 0. One that comes
    // while the app tears down after its quit is ignored.
    QuitSignals::catchForLife();
    chooseViewRenderer();
    QApplication application(argc, argv);
    // Also the class of the app's windows, by which the widget host finds them.
    QApplication::setApplicationName(QString::fromUtf8(appWindowClass.data(), qsizetype(appWindowClass.size())));
    QApplication::setDesktopFileName(QStringLiteral("dev.pellowmar.app"));
    // A companion of the menu bar: closing its window does not quit it.
    QApplication::setQuitOnLastWindowClosed(false);
    markStartPhase("application made");
    // The app lives in this block: everything it makes is gone, its writes
    // awaited, before the process ends.
    int status = 0;
    {
        // Declared before everything it asks to quit, so that it outlives them.
        QuitSignals quitSignals;
        // Until the app exists, a quit signal ends the loop that shows a second
        // start's alert.
        const QMetaObject::Connection quitBeforeTheApp
            = QObject::connect(&quitSignals, &QuitSignals::received, &application, [](int signal) {
                  qInfo("quit asked by signal %d", signal);
                  QCoreApplication::quit();
              });

        // The instance's lock decides whether this process is the app; any other
        // start hands its links to the running app and ends with a status of its
        // own.
        SingleInstance instance;
        const QStringList links = linkArguments(arguments);
        const UILanguage language = runningLanguage(arguments, *environment.defaults);
        SecondStartShell secondStart;
        secondStart.report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        // A second start shows nothing but this alert, so the program's own event
        // loop runs while it is open and ends with it.
        secondStart.alert
            = [&application](const std::string& message, const std::string& informative, const std::string& button) {
                  showAlert(message, informative, button, [] { QCoreApplication::quit(); });
                  application.exec();
              };
        std::optional<int> secondStartStatus;
        const auto becomeOnlyInstance = [&] {
            switch (instance.becomePrimary()) {
            case SingleInstance::Claim::primary:
                return true;
            case SingleInstance::Claim::heldElsewhere:
                secondStartStatus = handOverToRunningInstance(instance, links, language, secondStart);
                return false;
            case SingleInstance::Claim::unavailable:
                secondStartStatus = refuseWithoutInstanceLock(language, secondStart);
                return false;
            }
            return false;
        };
        // A relaunch claims the lock once the process it replaces has ended; any
        // other start decides now, before any of the app exists.
        if (!relaunchAfterProcess(arguments, ::getpid()) && !becomeOnlyInstance())
            return *secondStartStatus;
        warmUpForFirstFrame(language);
        readDesktopMotionAhead();

        DelegateShell shell;
        shell.alert = [](const std::string& message, const std::string& informative, const std::string& button,
                          std::function<void()> closed) { showAlert(message, informative, button, std::move(closed)); };
        // A quit asked for before the event loop runs would be lost: it waits for
        // the loop.
        shell.quitNow = [&application] {
            QMetaObject::invokeMethod(&application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        };
        shell.sleep = [](std::chrono::milliseconds duration) { return sleepFor({}, duration); };
        shell.resourcesFolder = resourcesFolder();
        shell.becomeOnlyInstance = becomeOnlyInstance;
        auto defaults = environment.defaults;
        shell.startRelaunchedInstance = [defaults] {
            startRelaunchedInstance(QCoreApplication::applicationFilePath(), *defaults);
        };

        PellowmarDelegate* delegatePointer = nullptr;
        shell.systemServices = [&delegatePointer] {
            return liveSystemServices(
                [&delegatePointer] {
                    if (delegatePointer)
                        delegatePointer->requestQuit();
                },
                [&delegatePointer]() -> QWindow* { return delegatePointer ? delegatePointer->window() : nullptr; });
        };
        PellowmarDelegate delegate(std::move(environment), arguments, std::move(shell));
        delegatePointer = &delegate;
        QObject::connect(&instance, &SingleInstance::received, &delegate, &PellowmarDelegate::receive);
        // The session's logout asks like any other quit.
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
            [&delegate](QSessionManager&) { delegate.requestQuit(); });
        // So do the quit signals, from the launch on, also those that came
        // before the event loop ran.
        QObject::disconnect(quitBeforeTheApp);
        QObject::connect(&quitSignals, &QuitSignals::received, &delegate, [&delegate](int signal) {
            qInfo("quit asked by signal %d", signal);
            delegate.requestQuit();
        });
        QObject::connect(&delegate, &PellowmarDelegate::launchFinished, &delegate, [] {
            installDesktopEntry(userDesktopEntryPath(), QCoreApplication::applicationFilePath());
            startWidgetHostIfNeeded();
        });

        delegate.applicationDidFinishLaunching();
        if (!links.isEmpty())
            delegate.receive(links);
        status = secondStartStatus.value_or(application.exec());
        // Nothing decoded or parsed from now on is wanted: the work still
        // busy on downloaded content stops at its next piece while the app
        // tears down.
        cancelAllWork();
    }
    return finishProcess(status);
}
