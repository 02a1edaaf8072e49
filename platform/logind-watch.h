#pragma once
// The login manager's news (systemd-logind over D-Bus): the machine is about
// to sleep or has woken, this login session was locked or unlocked, and it is
// in front or behind another user's session. The lock and the session in
// front are told apart, each with its own beginning and end: a session locked
// and then left is still locked when it comes back. The session's state when
// the watch starts is told as news, too. Where there is no login manager it
// stays silent: the app then simply never pauses for sleep.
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
    bool isLocked() const { return lockRequested_ || lockedHint_; }
    bool isInFront() const { return inFront_; }

signals:
    void aboutToSleep();
    void woke();
    // Each once per change.
    void lockChanged(bool locked);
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
    void setLock(bool requested, bool hint);

    QDBusConnection bus_;
    QString sessionPath_;
    // Asked to lock, and not since asked to unlock while the screen locker
    // said nothing of its own.
    bool lockRequested_ = false;
    // The session's screen locker reports the screens locked.
    bool lockedHint_ = false;
    bool inFront_ = true;
};

} // namespace pellowmar
