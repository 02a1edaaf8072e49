#pragma once
// The login manager's news (systemd-logind over D-Bus): the machine is about
// to sleep or has woken, this login session was asked to lock or to unlock,
// its screen locker reports it locked or unlocked, and it is in front or
// behind another user's session. Each is told as it comes; what they mean
// together is SessionLock's to decide. The session's state when the watch
// starts is told as news, too. Where there is no login manager it stays
// silent: the app then simply never pauses for sleep.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace pellowmar {

class LogindWatch final : public QObject {
    Q_OBJECT

public:
    // Listens on `bus` (the system bus in the app; tests give a bus of their
    // own). The session is the one this process belongs to, else the one
    // XDG_SESSION_ID names; it is looked up without blocking.
    explicit LogindWatch(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // The session's object, once found; empty before and where there is none.
    const QString& sessionPath() const { return sessionPath_; }
    bool lockerReportsLocked() const { return lockedHint_; }
    bool isInFront() const { return inFront_; }

signals:
    void aboutToSleep();
    void woke();
    // The login manager asks the session's screen locker to lock or unlock
    // (`loginctl lock-session`, the idle or lid action); each time it asks.
    void lockAsked();
    void unlockAsked();
    // Each once per change.
    void lockerReportChanged(bool locked);
    void frontChanged(bool inFront);
    // The session's object was found and its state read (or there is none);
    // for tests.
    void ready();

private slots:
    void prepareForSleep(bool start);
    void lockRequest();
    void unlockRequest();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void findSession();
    void watchSession(const QString& path);
    void readSessionState();
    void takeProperties(const QVariantMap& properties);

    QDBusConnection bus_;
    QString sessionPath_;
    // The session's screen locker reports the screens locked.
    bool lockedHint_ = false;
    bool inFront_ = true;
};

} // namespace pellowmar
