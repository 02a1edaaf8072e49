#pragma once
// A connection to the host's control socket as a script in any language makes
// it: no Qt on this side, nothing read unless asked. The waiting calls are for
// a host in another process; the calls that never wait serve a host in the
// test's own thread, which runs only while the test runs its event loop.
#include <QByteArray>
#include <QByteArrayView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellowmar::test {

// The address of the local socket at `path`.
inline sockaddr_un socketAddress(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    return address;
}

class RawConnection {
public:
    explicit RawConnection(const std::string& path)
    {
        const sockaddr_un address = socketAddress(path);
        if (::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            ADD_FAILURE() << "cannot connect to " << path;
    }
    ~RawConnection() { ::close(descriptor_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void send(const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t wrote = ::send(descriptor_, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
            ASSERT_GT(wrote, 0);
            sent += wrote;
        }
    }
    // Sends what the system takes now; how much that was.
    qsizetype sendWithoutWaiting(QByteArrayView bytes)
    {
        const ssize_t wrote = ::send(descriptor_, bytes.data(), std::size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        return wrote > 0 ? wrote : 0;
    }
    // Reads until an answer line came whole; false when none did within `deadline`.
    bool answeredWithin(std::chrono::milliseconds deadline)
    {
        return readWithin(deadline, true) && received.contains('\n');
    }
    // Reads until the host closes the connection; false when it is still open
    // after `deadline`.
    bool closedByTheHostWithin(std::chrono::milliseconds deadline) { return readWithin(deadline, false); }
    // Reads at most `most` bytes of what has come.
    void readWithoutWaiting(qsizetype most)
    {
        char buffer[4096];
        while (most > 0 && !closed) {
            const ssize_t got = ::recv(descriptor_, buffer, std::size_t(std::min<qsizetype>(most, sizeof(buffer))), MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got <= 0)
                closed = true;
            else {
                received.append(buffer, got);
                most -= got;
            }
        }
    }
    // Whether the host has closed the connection, without reading anything.
    bool hungUp() const
    {
        pollfd state {descriptor_, POLLIN, 0};
        return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR));
    }
    // Reads all that has come; whether the host has closed the connection.
    bool closedByTheHost()
    {
        readWithoutWaiting(std::numeric_limits<qsizetype>::max());
        return closed;
    }

    QByteArray received;
    // The host closed the connection: its end, or a reset.
    bool closed = false;

private:
    bool readWithin(std::chrono::milliseconds deadline, bool untilALine)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        char buffer[4096];
        while (!untilALine || !received.contains('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd wait {descriptor_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) <= 0)
                return false;
            const ssize_t got = ::read(descriptor_, buffer, sizeof(buffer));
            if (got <= 0) {
                closed = true;
                return true;
            }
            received.append(buffer, got);
        }
        return true;
    }

    int descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

} // namespace pellowmar::test
