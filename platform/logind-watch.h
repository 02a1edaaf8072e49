#pragma once
// The login manager's news (systemd-logind over D-Bus): the machine is about
// to sleep or has woken, and this login session was locked, unlocked, left for
// another user's session or returned to. Where there is no login manager it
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

signals:
    void aboutToSleep();
    void woke();
    // Locked (asked to lock, or the locker reports it), or another session
    // in front.
    void sessionInactive();
    // Unlocked, or in front again.
    void sessionActive();
    // The session's object was found (or not); for tests.
    void ready();

private slots:
    void prepareForSleep(bool start);
    void sessionLocked();
    void sessionUnlocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void findSession();
    void watchSession(const QString& path);

    QDBusConnection bus_;
    QString sessionPath_;
};

} // namespace pellowmar
