#include "widget-host/control-connections.h"

#include "widget-host/widget-host-control.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

namespace pellowmar {

// Held by a shared pointer: a flush or an answer may end the connection while
// one of its own calls runs, which then finds it marked as dropped.
struct ControlConnections::Connection : std::enable_shared_from_this<Connection> {
    QLocalSocket* socket = nullptr;
    // The context of our signal connections: a dropped connection hears
    // nothing more from its socket.
    QObject context;
    std::unique_ptr<HostTimer> lineDeadline;
    std::unique_ptr<HostTimer> answerDeadline;
    // When the peer last took answers, or when answers began to wait for it;
    // no value while none wait.
    std::optional<HostClock::TimePoint> answersWaitingSince;
    bool peerLeft = false;
    bool dropped = false;
};

ControlConnections::ControlConnections(QLocalServer& server, Answer answer, HostClock& clock, Limits limits)
    : server_(server)
    , answer_(std::move(answer))
    , clock_(clock)
    , limits_(limits)
{
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    QObject::connect(&turn_, &QTimer::timeout, &turn_, [this] { answerNextLine(); });
    QObject::connect(&server_, &QLocalServer::newConnection, &turn_, [this] { acceptWaiting(); });
}

ControlConnections::~ControlConnections()
{
    for (const auto& connection : connections_)
        connection->socket->deleteLater();
}

void ControlConnections::acceptWaiting()
{
    // Connections beyond the limit wait in the server's queue, and beyond its
    // queue in the system's, until a served one ends.
    while (connections_.size() < limits_.mostConnections && server_.hasPendingConnections()) {
        auto made = std::make_shared<Connection>();
        Connection& connection = *made;
        connection.socket = server_.nextPendingConnection();
        // Qt reads no further ahead than one longest line: the rest stays in the
        // system's buffer, and a writer that floods the socket waits there.
        connection.socket->setReadBufferSize(limits_.longestLine + 1);
        QObject::connect(connection.socket, &QLocalSocket::readyRead, &connection.context,
            [this, &connection] { readable(connection); });
        QObject::connect(connection.socket, &QLocalSocket::disconnected, &connection.context,
            [this, &connection] { peerLeft(connection); });
        QObject::connect(connection.socket, &QLocalSocket::bytesWritten, &connection.context,
            [this, &connection] { answersTaken(connection); });
        connections_.push_back(std::move(made));
        armLineDeadline(connection);
        readable(connection);
    }
}

void ControlConnections::readable(Connection& connection)
{
    if (connection.socket->canReadLine()) {
        connection.lineDeadline.reset();
        scheduleTurn();
    } else if (connection.socket->bytesAvailable() > limits_.longestLine) {
        refuse(connection, QStringLiteral("request too long"));
    }
}

void ControlConnections::peerLeft(Connection& connection)
{
    // What the peer sent before it left is still answered: the app sends a
    // request and goes without waiting for the answer. Nothing it is answered
    // waits any more.
    connection.peerLeft = true;
    connection.lineDeadline.reset();
    connection.answerDeadline.reset();
    connection.answersWaitingSince.reset();
    if (!connection.socket->canReadLine())
        drop(connection);
}

std::optional<std::size_t> ControlConnections::nextWithWholeLine() const
{
    const std::size_t count = connections_.size();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = (nextTurn_ + step) % count;
        const QLocalSocket& socket = *connections_[index]->socket;
        if (socket.canReadLine() && socket.bytesToWrite() <= limits_.mostUnreadAnswers)
            return index;
    }
    return std::nullopt;
}

void ControlConnections::answerNextLine()
{
    const auto index = nextWithWholeLine();
    if (!index)
        return;
    nextTurn_ = *index + 1;
    const std::shared_ptr<Connection> connection = connections_[*index];
    // The line end is in what Qt has buffered, which the read buffer's size
    // bounds, so the line is read in small steps up to it: a read with the
    // longest line as its limit would map and unmap a megabyte for every short
    // request, which made a flood cost the host milliseconds a line.
    const QByteArray line = connection->socket->readLine();
    if (!line.endsWith('\n') || line.size() - 1 > limits_.longestLine) {
        refuse(*connection, QStringLiteral("request too long"));
    } else {
        const QJsonObject reply = answer_(line.trimmed());
        // The answer may have run the event loop's work of other objects; the
        // connection may be gone since.
        if (!connection->dropped) {
            connection->socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            // Qt writes by itself only while most of the system's buffer toward
            // the peer is free. Written now, the system holds all it takes, and
            // what Qt keeps waits for the peer to read. The write may find the
            // peer gone, which ends the connection here.
            connection->socket->flush();
        }
        if (!connection->dropped) {
            answerWritten(*connection);
            if (!connection->socket->canReadLine()) {
                if (connection->peerLeft)
                    drop(*connection);
                else
                    armLineDeadline(*connection);
            }
        }
    }
    if (nextWithWholeLine())
        scheduleTurn();
}

void ControlConnections::armLineDeadline(Connection& connection)
{
    connection.lineDeadline = clock_.scheduleOnce(limits_.lineDeadline, [this, &connection] {
        // A peer still taking its answers is not idle; the answer deadline
        // watches that it does take them.
        if (connection.socket->bytesToWrite() > 0)
            armLineDeadline(connection);
        else
            refuse(connection, QStringLiteral("no whole request line arrived within %1 ms")
                                   .arg(std::chrono::milliseconds(limits_.lineDeadline).count()));
    });
}

void ControlConnections::answerWritten(Connection& connection)
{
    // Nothing kept when the system took it all (or the peer has left: Qt keeps
    // nothing for it).
    if (connection.socket->bytesToWrite() > 0)
        watchAnswers(connection);
}

void ControlConnections::answersTaken(Connection& connection)
{
    if (connection.socket->bytesToWrite() > 0) {
        connection.answersWaitingSince = clock_.now();
        watchAnswers(connection);
    } else {
        connection.answersWaitingSince.reset();
    }
    // A connection held back for its unread answers may have room again.
    scheduleTurn();
}

void ControlConnections::watchAnswers(Connection& connection)
{
    if (!connection.answersWaitingSince)
        connection.answersWaitingSince = clock_.now();
    // One wake-up a deadline at most, however many answers come and go: it
    // looks at when the peer last took answers when it falls due.
    if (!connection.answerDeadline)
        armAnswerDeadline(connection, limits_.answerDeadline);
}

void ControlConnections::armAnswerDeadline(Connection& connection, std::chrono::milliseconds delay)
{
    connection.answerDeadline = clock_.scheduleOnce(delay, [this, &connection] { checkAnswersTaken(connection); });
}

void ControlConnections::checkAnswersTaken(Connection& connection)
{
    connection.answerDeadline.reset();
    if (!connection.answersWaitingSince)
        return;
    const std::shared_ptr<Connection> held = connection.shared_from_this();
    // The event loop hears that the peer made room only once most of the
    // system's buffer toward it is free again; a write finds any room there
    // is, so a peer that reads slowly is seen to read (answersTaken). The
    // write may also find the peer gone, which ends the connection here.
    connection.socket->flush();
    if (held->dropped || !connection.answersWaitingSince)
        return;
    const auto waited = clock_.now() - *connection.answersWaitingSince;
    if (waited < limits_.answerDeadline) {
        armAnswerDeadline(connection, std::chrono::ceil<std::chrono::milliseconds>(limits_.answerDeadline - waited));
        return;
    }
    // A peer that reads nothing would hold its place and the answers kept for
    // it for good; nothing said to it now would be read either.
    drop(connection);
}

void ControlConnections::refuse(Connection& connection, const QString& why)
{
    const std::shared_ptr<Connection> held = connection.shared_from_this();
    connection.socket->write(QJsonDocument(refusal(why)).toJson(QJsonDocument::Compact) + '\n');
    connection.socket->flush();
    if (!held->dropped)
        drop(connection);
}

void ControlConnections::drop(Connection& connection)
{
    const auto found = std::find_if(
        connections_.begin(), connections_.end(), [&connection](const auto& served) { return served.get() == &connection; });
    if (found == connections_.end())
        return;
    // Kept alive until this call is over: the abort may call back.
    const std::shared_ptr<Connection> ended = *found;
    connections_.erase(found);
    ended->dropped = true;
    ended->lineDeadline.reset();
    ended->answerDeadline.reset();
    QLocalSocket* socket = ended->socket;
    QObject::disconnect(socket, nullptr, &ended->context, nullptr);
    socket->abort();
    socket->deleteLater();
    acceptWaiting();
}

void ControlConnections::scheduleTurn()
{
    if (!turn_.isActive())
        turn_.start();
}

} // namespace pellowmar
