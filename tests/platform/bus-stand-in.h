#pragma once
// What a test of a session-bus watch needs: the application object that the
// bus delivers through, and a connection of its own for the stand-in service
// (the login manager, a screen saver, the desktop portal) whose signals the
// watch under test hears.
#include <QCoreApplication>
#include <QDBusConnection>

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

} // namespace pellowmar::test
