#pragma once
// What a test of a session-bus watch needs: the application object that the
// bus delivers through, a connection of its own for the stand-in service (the
// login manager, a screen saver, the desktop portal) whose signals the watch
// under test hears, and stand-ins for the login manager and a screen saver
// that answer what the watches ask at their start.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMutex>

#include <atomic>
#include <optional>

namespace pellowmar::test {

class BusStandIn {
public:
    explicit BusStandIn(const QString& name)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
        , name_(name)
    {
    }
    // The stand-in leaves the bus, and with it the names it took, so that a
    // later test in the same program may take them.
    ~BusStandIn() { QDBusConnection::disconnectFromBus(name_); }

private:
    // Kept for the application's life, as Qt asks.
    int argc_ = 1;
    char program_[16] = "bus-watch-test";
    char* argv_[2] = {program_, nullptr};

public:
    QCoreApplication app {argc_, argv_};
    // Connected unless the test runs outside a session with a bus.
    QDBusConnection bus;

private:
    QString name_;
};

// The login manager: answers the session lookup by process with
// `sessionPath`, and that session's properties with `properties`; anything
// else is refused. Offered at /org/freedesktop/login1 with its sub-paths.
// Once offered, it sends the session's news as logind does: the requests to
// lock and unlock (what `loginctl lock-session` and the idle or lid action
// cause), and changes of the session's properties, which later reads answer
// too.
class FakeLogin final : public QDBusVirtualObject {
public:
    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    // Set before the stand-in is offered; `setProperty` changes it after.
    QVariantMap properties {{QStringLiteral("Active"), true}, {QStringLiteral("LockedHint"), false}};
    // Answered so far; the bus may ask from a thread of its own.
    std::atomic<int> lookups = 0;
    std::atomic<int> stateReads = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetSessionByPID")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath))));
            ++lookups;
        } else if (message.member() == QLatin1String("GetAll") && message.path() == sessionPath) {
            QMutexLocker guard(&propertiesLock_);
            connection.send(message.createReply(QVariant(properties)));
            ++stateReads;
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        }
        return true;
    }

    // Takes the login manager's name and objects on `bus`.
    bool offerOn(QDBusConnection& bus)
    {
        bus_ = bus;
        return bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::SubPath)
            && bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }

    // logind's Lock and Unlock signals on the session.
    bool askToLock() { return sendOnSession(sessionInterface, QStringLiteral("Lock"), {}); }
    bool askToUnlock() { return sendOnSession(sessionInterface, QStringLiteral("Unlock"), {}); }

    // Changes a property of the session (Active, LockedHint) and tells it.
    bool setProperty(const QString& name, bool value)
    {
        {
            QMutexLocker guard(&propertiesLock_);
            properties[name] = value;
        }
        return sendOnSession(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
            {sessionInterface, QVariantMap {{name, value}}, QStringList {}});
    }

private:
    bool sendOnSession(const QString& interface, const QString& member, const QVariantList& arguments)
    {
        if (!bus_)
            return false;
        QDBusMessage signal = QDBusMessage::createSignal(sessionPath, interface, member);
        signal.setArguments(arguments);
        return bus_->send(signal);
    }

    QMutex propertiesLock_;
    std::optional<QDBusConnection> bus_;
};

// A screen saver of the desktop whose interface is `interface`: answers
// whether it shows at the path and under the name its interface spells.
class FakeScreenSaver final : public QDBusVirtualObject {
public:
    explicit FakeScreenSaver(QString interface = QStringLiteral("org.freedesktop.ScreenSaver"))
        : interface_(std::move(interface))
    {
    }
    bool shows = false;
    std::atomic<int> questions = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetActive") && message.interface() == interface_) {
            connection.send(message.createReply(shows));
            ++questions;
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        }
        return true;
    }

    QString path() const { return QLatin1Char('/') + QString(interface_).replace(QLatin1Char('.'), QLatin1Char('/')); }

    bool offerOn(QDBusConnection& bus)
    {
        return bus.registerVirtualObject(path(), this) && bus.registerService(interface_);
    }

private:
    QString interface_;
};

} // namespace pellowmar::test
