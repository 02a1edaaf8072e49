#pragma once
// The connections of the host's control socket. The app and a person send a
// few request lines; a runaway script may send thousands, or stop half way
// through a line and hold the connection. So a request line must arrive whole
// within a second of the connection or of the previous answer, and be at most
// a megabyte, or the connection is closed; the lines waiting on all
// connections are answered one at a time, the connections in turn, with the
// event loop running between two answers, so that the host's windows and a
// `list` on another connection are served during a flood. Memory stays
// bounded: a connection whose peer reads no answers waits until it does, and
// only so many connections are served at once (the others wait to be
// accepted).
#include "widget-host/host-clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocalServer;

namespace pellowmar {

class ControlConnections {
public:
    struct Limits {
        std::chrono::milliseconds lineDeadline = std::chrono::seconds(1);
        qint64 longestLine = 1024 * 1024;
        std::size_t mostConnections = 64;
        // Answers not yet taken by the peer beyond which its further lines wait.
        qint64 mostUnreadAnswers = 4 * 1024 * 1024;
    };
    // One request line, without its line end, to its answer.
    using Answer = std::function<QJsonObject(const QByteArray& line)>;

    // Serves the connections `server` accepts from now on.
    ControlConnections(QLocalServer& server, Answer answer, HostClock& clock, Limits limits);
    ControlConnections(QLocalServer& server, Answer answer, HostClock& clock = systemHostClock())
        : ControlConnections(server, std::move(answer), clock, Limits {})
    {
    }
    ~ControlConnections();
    ControlConnections(const ControlConnections&) = delete;
    ControlConnections& operator=(const ControlConnections&) = delete;

    std::size_t servedConnections() const { return connections_.size(); }

private:
    struct Connection;

    void acceptWaiting();
    void readable(Connection& connection);
    void peerLeft(Connection& connection);
    void answerNextLine();
    // The first connection from `nextTurn_` on with a whole line waiting and
    // room for its answer.
    std::optional<std::size_t> nextWithWholeLine() const;
    void armDeadline(Connection& connection);
    // Says why, then closes at once.
    void refuse(Connection& connection, const QString& why);
    void drop(Connection& connection);
    void scheduleTurn();

    QLocalServer& server_;
    Answer answer_;
    HostClock& clock_;
    Limits limits_;
    std::vector<std::unique_ptr<Connection>> connections_;
    // Where the next turn starts looking, so that every connection gets its turn.
    std::size_t nextTurn_ = 0;
    QTimer turn_;
};

} // namespace pellowmar
