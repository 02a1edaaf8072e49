#include "platform/system-events.h"

#include "platform/desktop-settings-watch.h"
#include "platform/locale-change-watch.h"
#include "platform/logind-watch.h"
#include "platform/screen-change-watch.h"
#include "platform/screensaver-watch.h"
#include "platform/session-lock.h"
#include "platform/sleep-reasons.h"
#include "platform/window-system.h"
#include "platform/x11-blanking-watch.h"
#include "platform/x11-root-watch.h"
#include "platform/x11-screen-cover-watch.h"

#include <QGuiApplication>

#include <optional>

namespace pellowmar {

namespace {

class SystemEventSources final : public SystemEvents {
public:
    SystemEventSources(SystemEventHandlers handlers, WatchClock& clock)
        : handlers_(std::move(handlers))
        , lock_(clock, [this](bool locked) {
            if (locked)
                sleepReasons_.begin(SleepReason::sessionLocked);
            else
                sleepReasons_.end(SleepReason::sessionLocked);
        })
    {
    }

    void userPresent() override { lock_.userPresent(); }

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
    SleepReasons sleepReasons_ {later(handlers_.sleep), later(handlers_.wake)};
    SessionLock lock_;
    std::unique_ptr<X11RootWatch> root_;
    std::unique_ptr<X11BlankingWatch> blanking_;
};

} // namespace

std::unique_ptr<SystemEvents> listenToSystemEvents(SystemEventHandlers handlers, const std::string& x11Display,
    SystemEventBuses buses, WatchClock& clock)
{
    auto sources = std::make_unique<SystemEventSources>(std::move(handlers), clock);
    SystemEventSources* owner = sources.get();
    const SystemEventHandlers& h = owner->handlers_;

    // Blanked screens are asleep to the user, whether or not the machine is;
    // the app wakes only when no source still holds the screens. Each of the
    // session's states also tells whether a lock the login manager asked for
    // really holds.
    SleepReasons* reasons = &owner->sleepReasons_;
    SessionLock* lock = &owner->lock_;
    const auto holdWhile = [reasons, lock](SleepReason reason, std::optional<LockSign> sign) {
        return [reasons, lock, reason, sign](bool holds) {
            if (holds)
                reasons->begin(reason);
            else
                reasons->end(reason);
            if (sign)
                lock->setSign(*sign, holds);
        };
    };
    const auto hold = [holdWhile](SleepReason reason, std::optional<LockSign> sign) {
        return [held = holdWhile(reason, sign)] { held(true); };
    };
    const auto release = [holdWhile](SleepReason reason, std::optional<LockSign> sign) {
        return [held = holdWhile(reason, sign)] { held(false); };
    };

    auto* logind = new LogindWatch(buses.system, owner);
    QObject::connect(logind, &LogindWatch::aboutToSleep, owner, hold(SleepReason::machineSleep, std::nullopt));
    QObject::connect(logind, &LogindWatch::woke, owner, release(SleepReason::machineSleep, std::nullopt));
    QObject::connect(logind, &LogindWatch::lockAsked, owner, [lock] { lock->lockAsked(); });
    QObject::connect(logind, &LogindWatch::unlockAsked, owner, [lock] { lock->unlockAsked(); });
    QObject::connect(logind, &LogindWatch::lockerReportChanged, owner,
        [lock](bool locked) { lock->setSign(LockSign::lockerReports, locked); });
    // A session its locker reports locked and then left is still locked when
    // it comes back, and one left and then unlocked is still behind another:
    // each ends by itself. A lock that was only asked for, and that nothing
    // but the session's leaving showed (a greeter on another terminal), ends
    // with its return.
    QObject::connect(logind, &LogindWatch::frontChanged, owner,
        [away = holdWhile(SleepReason::sessionAway, LockSign::sessionAway)](bool inFront) { away(!inFront); });

    auto* saver = new ScreensaverWatch(buses.session, owner);
    QObject::connect(saver, &ScreensaverWatch::blanked, owner, hold(SleepReason::screenSaver, LockSign::screenSaver));
    QObject::connect(
        saver, &ScreensaverWatch::unblanked, owner, release(SleepReason::screenSaver, LockSign::screenSaver));

    try {
        owner->blanking_ = X11BlankingWatch::open(x11Display);
        X11BlankingWatch* blanking = owner->blanking_.get();
        QObject::connect(blanking, &X11BlankingWatch::blanked, owner,
            hold(SleepReason::displayBlanked, LockSign::displayBlanked));
        QObject::connect(blanking, &X11BlankingWatch::unblanked, owner,
            release(SleepReason::displayBlanked, LockSign::displayBlanked));
    } catch (const WindowSystemError&) {
        // No X server, or one that does not tell of its blanking: the bus's
        // screen savers are all there is to hear.
    }

    try {
        // A child of the sources, so that it goes with them.
        X11ScreenCoverWatch* covers = X11ScreenCoverWatch::open(x11Display).release();
        covers->setParent(owner);
        QObject::connect(covers, &X11ScreenCoverWatch::coverShown, owner,
            [lock](std::uint32_t window) { lock->coverShown(window); });
        QObject::connect(covers, &X11ScreenCoverWatch::coverGone, owner,
            [lock](std::uint32_t window) { lock->coverGone(window); });
    } catch (const WindowSystemError&) {
        // Without the X server the app has stopped anyway; a lock that
        // nothing else confirms ends after its wait.
    }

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

    auto* settings = new DesktopSettingsWatch(buses.session, owner);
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
