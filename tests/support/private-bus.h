#pragma once
// A session bus of its own that starts no services: a test puts on it only the
// services it means to, or none, and nothing of the desktop's answers.
#include "tests/support/child-processes.h"
#include "tests/support/temp-dir.h"

#include <QString>

#include <filesystem>

namespace pellowmar::test {

class PrivateBus {
public:
    // Starts the bus daemon, listening on a socket in the folder.
    explicit PrivateBus(const TempDir& folder);

    // Whether the bus listens, waiting up to ten seconds for it.
    bool ready() const;
    // The bus's address, for DBUS_SESSION_BUS_ADDRESS or a connection.
    QString address() const;

private:
    std::filesystem::path socket_;
    ChildProcesses daemon_ {QStringLiteral("dbus-daemon")};
};

} // namespace pellowmar::test
