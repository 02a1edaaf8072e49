/*
 * The constructor binds a Unix stream socket at the path, first removing any file there, and
 * starts a thread running serve. serve takes one connection at a time, picks its answer by count,
 * reads one message and answers as told. The destructor writes a byte to the stop_ pipe, which
 * wakes each poll in the thread, then joins it and closes the descriptors. messages_ is shared
 * with the test's thread under lock_.
 */
#include "tests/app/scripted-instance.h"

#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellowmar::test {

ScriptedInstance::ScriptedInstance(const QString& socketPath, std::vector<Answer> answers)
    : answers_(std::move(answers))
{
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, which the zeroed address already holds.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ::unlink(path.constData());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot listen on the instance's socket");
    thread_ = std::thread([this] { serve(); });
}

ScriptedInstance::~ScriptedInstance()
{
    (void)!::write(stop_[1], "x", 1);
    thread_.join();
    for (const int descriptor : {listener_, stop_[0], stop_[1]})
        ::close(descriptor);
}

std::vector<QByteArray> ScriptedInstance::messages() const
{
    std::lock_guard guard(lock_);
    return messages_;
}

void ScriptedInstance::serve()
{
    while (true) {
        pollfd waits[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // A byte on the stop pipe ends the thread even when a connection is also waiting.
        if (::poll(waits, 2, -1) < 0 || waits[1].revents)
            return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        const int index = connections_++;
        // Connection n gets answers_[n] and later ones the last: with {drop, ok} the third
        // connection gets ok.
        answer(connection, answers_.at(std::min<size_t>(size_t(index), answers_.size() - 1)));
        ::close(connection);
    }
}

void ScriptedInstance::answer(int connection, Answer answer)
{
    // The message: up to its empty line, or until the peer goes.
    QByteArray message;
    char buffer[4096];
    // Stops at a blank line, as in "hello\n\n", or when the message is just a newline. A peer that
    // closes first leaves what came so far.
    while (!message.contains("\n\n") && !message.startsWith('\n')) {
        pollfd waits[] = {{connection, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || waits[1].revents)
            return;
        const ssize_t got = ::read(connection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        message.append(buffer, got);
    }
    {
        std::lock_guard guard(lock_);
        messages_.push_back(message);
    }
    switch (answer) {
    case Answer::ok:
        (void)!::write(connection, "ok\n", 3);
        break;
    case Answer::drop:
        break;
    case Answer::silence: {
        // Until the start gives up and goes.
        pollfd waits[] = {{connection, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Reads and drops whatever comes until the peer closes or the test stops.
        while (::poll(waits, 2, -1) > 0 && !waits[1].revents && ::read(connection, buffer, sizeof buffer) > 0) {
        }
        break;
    }
    }
}

} // namespace pellowmar::test
