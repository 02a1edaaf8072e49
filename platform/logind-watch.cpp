#include "platform/logind-watch.h"

#include "platform/dbus-answer.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace pellowmar {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProperty = QStringLiteral("Active");
const QString lockedHintProperty = QStringLiteral("LockedHint");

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
        callForAnswer(bus_, message, this, [this, otherwise = std::move(otherwise)](const QDBusMessage& reply) {
            const QString path = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
                ? qdbus_cast<QDBusObjectPath>(reply.arguments().first()).path()
                : QString();
            if (!path.isEmpty())
                watchSession(path);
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
    bus_.connect(service, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(lockRequest()));
    bus_.connect(service, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(unlockRequest()));
    bus_.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    // Listening first, then asking: news that comes in between arrives before
    // the answer, which then holds the state after it.
    readSessionState();
}

// A session that is locked or behind another one when the app starts pauses
// it at once.
void LogindWatch::readSessionState()
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(service, sessionPath_, propertiesInterface, QStringLiteral("GetAll"));
    message << sessionInterface;
    callForAnswer(bus_, message, this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1)
            takeProperties(qdbus_cast<QVariantMap>(reply.arguments().first()));
        emit ready();
    });
}

void LogindWatch::prepareForSleep(bool start)
{
    if (start)
        emit aboutToSleep();
    else
        emit woke();
}

// Lock and Unlock are logind asking the session's screen locker, which may
// not be there or may not answer; whether the screens are locked is another
// matter.
void LogindWatch::lockRequest() { emit lockAsked(); }

void LogindWatch::unlockRequest() { emit unlockAsked(); }

void LogindWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface == sessionInterface)
        takeProperties(changed);
}

void LogindWatch::takeProperties(const QVariantMap& properties)
{
    // Active: this session is in front rather than another user's.
    const auto active = properties.find(activeProperty);
    if (active != properties.end() && active->toBool() != inFront_) {
        inFront_ = active->toBool();
        emit frontChanged(inFront_);
    }
    // LockedHint: the session's screen locker reports the screens locked.
    const auto locked = properties.find(lockedHintProperty);
    if (locked != properties.end() && locked->toBool() != lockedHint_) {
        lockedHint_ = locked->toBool();
        emit lockerReportChanged(lockedHint_);
    }
}

} // namespace pellowmar
