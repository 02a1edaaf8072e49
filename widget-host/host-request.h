#pragma once
// One request of the command line to the session's running host, over its
// control socket. The host answers every request line it reads, in its turn,
// and answers a change before it draws anything, so the answer is normally
// there at once. A host kept busy longer still carries out what it read: a
// command that changes something waits longer for it, tells the person that
// it waits, and when no answer comes at all says that it cannot tell whether
// the change was made, never that it failed.
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>

namespace pellowmar {

struct HostPatience {
    std::chrono::milliseconds connect = std::chrono::seconds(3);
    // How long an answer is waited for; for a change, how long before the
    // person is told that the host is busy.
    std::chrono::milliseconds answer = std::chrono::seconds(10);
    // How long a change's answer is waited for in all.
    std::chrono::milliseconds changeAnswer = std::chrono::minutes(2);
};

struct HostReply {
    enum class Outcome {
        answered,
        // Nothing listens where the session's host would: none runs.
        noHost,
        // A host was there but could not be reached.
        unreachable,
        // The host took the request and gave no answer in time, or ended the
        // connection without one: it may still carry the request out.
        noAnswer,
    };
    Outcome outcome = Outcome::answered;
    QJsonObject reply; // when answered
    QString failure; // why there is no reply, for the person
};

// Sends `request` to the host listening at `socketPath` and waits for its
// answer: up to `patience.answer`, or for a `change` up to
// `patience.changeAnswer`, calling `busy` once `patience.answer` has passed.
HostReply askHost(const QString& socketPath, const QJsonObject& request, bool change,
    const HostPatience& patience = {}, const std::function<void()>& busy = {});

} // namespace pellowmar
