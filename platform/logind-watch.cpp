#include "platform/logind-watch.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pellowmar {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

LogindWatch::LogindWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
{
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(this, &LogindWatch::ready, Qt::QueuedConnection);
        return;
    }
    bus_.connect(service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
    findSession();
}

// Asks for the session of this process; a process started outside any
// session (a user service) falls back to the session the environment names.
void LogindWatch::findSession()
{
    const auto call = [this](const QString& method, const QVariant& argument, std::function<void()> otherwise) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, managerPath, managerInterface, method);
        message << argument;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, otherwise = std::move(otherwise)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (!reply.isError() && !reply.value().path().isEmpty())
                    watchSession(reply.value().path());
                else if (otherwise)
                    otherwise();
                else
                    emit ready();
            });
    };
    const QString sessionID = qEnvironmentVariable("XDG_SESSION_ID");
    std::function<void()> byEnvironment;
    if (!sessionID.isEmpty())
        byEnvironment = [call, sessionID] { call(QStringLiteral("GetSession"), sessionID, {}); };
    call(QStringLiteral("GetSessionByPID"), QVariant::fromValue(uint(QCoreApplication::applicationPid())),
        std::move(byEnvironment));
}

void LogindWatch::watchSession(const QString& path)
{
    sessionPath_ = path;
    bus_.connect(service, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
    bus_.connect(service, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(sessionUnlocked()));
    bus_.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    emit ready();
}

void LogindWatch::prepareForSleep(bool start)
{
    if (start)
        emit aboutToSleep();
    else
        emit woke();
}

void LogindWatch::sessionLocked() { emit sessionInactive(); }

void LogindWatch::sessionUnlocked() { emit sessionActive(); }

void LogindWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface != sessionInterface)
        return;
    // Active: this session is in front. LockedHint: the session's screen
    // locker reports the screens locked, or unlocked again by the user, which
    // logind tells by this property alone (its Unlock signal only asks).
    const auto active = changed.find(QStringLiteral("Active"));
    if (active != changed.end()) {
        if (active->toBool())
            emit sessionActive();
        else
            emit sessionInactive();
    }
    const auto locked = changed.find(QStringLiteral("LockedHint"));
    if (locked != changed.end()) {
        if (locked->toBool())
            emit sessionInactive();
        else
            emit sessionActive();
    }
}

} // namespace pellowmar
