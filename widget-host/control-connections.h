#pragma once
// The connections of the host's control socket. The app and a person send a
// few request lines; a runaway script may send thousands, stop half way
// through a line, or never read what it is answered, and hold the connection.
// So a request line must arrive whole within a second of the connection or of
// the previous answer, and be at most a megabyte, and while answers wait for
// the peer (the system's buffer toward it is full), the host looks each
// second whether it took any since, or the connection is closed; the lines
// waiting on all connections are answered one at a time, the connections in
// turn, with the event loop running between two answers, so that the host's
// windows and a `list` on another connection are served during a flood.
// Memory stays bounded: a connection whose peer has a megabyte of answers
// still to take gets no further answers until it takes them, and only so many
// connections are served at once (the others wait to be accepted until a
// served one ends, as one whose peer reads nothing does within the second).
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
        qint64 mostUnreadAnswers = 1024 * 1024;
        // How long answers may wait without the host seeing the peer take any.
        std::chrono::milliseconds answerDeadline = std::chrono::seconds(1);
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
    void armLineDeadline(Connection& connection);
    void answerWritten(Connection& connection);
    // The peer took answers, or the system did while it had room.
    void answersTaken(Connection& connection);
    // Answers wait for the peer: it must take some within the deadline.
    void watchAnswers(Connection& connection);
    void armAnswerDeadline(Connection& connection, std::chrono::milliseconds delay);
    void checkAnswersTaken(Connection& connection);
    // Says why, then closes at once.
    void refuse(Connection& connection, const QString& why);
    void drop(Connection& connection);
    void scheduleTurn();

    QLocalServer& server_;
    Answer answer_;
    HostClock& clock_;
    Limits limits_;
    std::vector<std::shared_ptr<Connection>> connections_;
    // Where the next turn starts looking, so that every connection gets its turn.
    std::size_t nextTurn_ = 0;
    QTimer turn_;
};

} // namespace pellowmar
