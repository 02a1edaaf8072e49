/*
 * Starts dbus-daemon on a configuration written into the folder: a session bus on a Unix socket
 * there, whose policy lets every message and every name ownership through. ready waits for the
 * socket file, and address gives the same path as a bus address.
 */
#include "tests/support/private-bus.h"

#include "tests/support/eventually.h"

#include <chrono>

namespace pellowmar::test {

PrivateBus::PrivateBus(const TempDir& folder)
    : socket_(folder / "bus")
{
    const auto configuration = folder.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" + socket_.string() + R"(</listen>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    daemon_.start({QStringLiteral("--nofork"), "--config-file=" + QString::fromStdString(configuration.string())});
}

bool PrivateBus::ready() const
{
    // The socket file appearing stands for the daemon listening; the result is false if it has not
    // appeared within ten seconds.
    return eventually([this] { return std::filesystem::exists(socket_); }, std::chrono::seconds(10));
}

QString PrivateBus::address() const
{
    return "unix:path=" + QString::fromStdString(socket_.string());
}

} // namespace pellowmar::test
