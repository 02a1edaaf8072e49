#include "platform/system-events.h"

#include "platform/desktop-settings-watch.h"
#include "platform/locale-change-watch.h"
#include "platform/logind-watch.h"
#include "platform/screen-change-watch.h"
#include "platform/screensaver-watch.h"
#include "platform/window-system.h"
#include "platform/x11-root-watch.h"

#include <QGuiApplication>

namespace pellowmar {

namespace {

class SystemEventSources final : public QObject {
public:
    explicit SystemEventSources(SystemEventHandlers handlers)
        : handlers_(std::move(handlers))
    {
    }

    // The handler runs later, from the event loop, never inside the source's
    // own notification.
    std::function<void()> later(std::function<void()> handler)
    {
        return [this, handler = std::move(handler)] {
            if (handler)
                QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
        };
    }

    SystemEventHandlers handlers_;
    std::unique_ptr<X11RootWatch> root_;
};

} // namespace

std::unique_ptr<QObject> listenToSystemEvents(SystemEventHandlers handlers, const std::string& x11Display)
{
    auto sources = std::make_unique<SystemEventSources>(std::move(handlers));
    SystemEventSources* owner = sources.get();
    const SystemEventHandlers& h = owner->handlers_;

    auto* logind = new LogindWatch(QDBusConnection::systemBus(), owner);
    QObject::connect(logind, &LogindWatch::aboutToSleep, owner, owner->later(h.sleep));
    QObject::connect(logind, &LogindWatch::sessionInactive, owner, owner->later(h.sleep));
    QObject::connect(logind, &LogindWatch::woke, owner, owner->later(h.wake));
    QObject::connect(logind, &LogindWatch::sessionActive, owner, owner->later(h.wake));

    // Blanked screens are asleep to the user, whether or not the machine is.
    auto* saver = new ScreensaverWatch(QDBusConnection::sessionBus(), owner);
    QObject::connect(saver, &ScreensaverWatch::blanked, owner, owner->later(h.sleep));
    QObject::connect(saver, &ScreensaverWatch::unblanked, owner, owner->later(h.wake));

    auto* screens = new ScreenChangeWatch(owner);
    QObject::connect(screens, &ScreenChangeWatch::changed, owner, owner->later(h.screensChanged));

    try {
        owner->root_ = X11RootWatch::open(x11Display);
        QObject::connect(owner->root_.get(), &X11RootWatch::currentDesktopChanged, owner, owner->later(h.desktopChanged));
    } catch (const WindowSystemError&) {
        // Without the X server the app has stopped anyway; nothing to hear.
    }

    auto* locale = new LocaleChangeWatch(owner);
    QObject::connect(locale, &LocaleChangeWatch::changed, owner, owner->later(h.localeChanged));

    auto* settings = new DesktopSettingsWatch(QDBusConnection::sessionBus(), owner);
    QObject::connect(settings, &DesktopSettingsWatch::motionChanged, owner, owner->later(h.accessibilityChanged));

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, owner,
            [activated = owner->later(h.activated)](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    activated();
            });
    }
    return sources;
}

} // namespace pellowmar
