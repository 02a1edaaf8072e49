#include "widget-host/control-connections.h"

#include "widget-host/widget-host-control.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

namespace pellowmar {

struct ControlConnections::Connection {
    QLocalSocket* socket = nullptr;
    // The context of our signal connections: a dropped connection hears
    // nothing more from its socket.
    QObject context;
    std::unique_ptr<HostTimer> deadline;
    bool peerLeft = false;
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
        auto made = std::make_unique<Connection>();
        Connection& connection = *made;
        connection.socket = server_.nextPendingConnection();
        // Qt reads no further ahead than one longest line: the rest stays in the
        // system's buffer, and a writer that floods the socket waits there.
        connection.socket->setReadBufferSize(limits_.longestLine + 1);
        QObject::connect(connection.socket, &QLocalSocket::readyRead, &connection.context,
            [this, &connection] { readable(connection); });
        QObject::connect(connection.socket, &QLocalSocket::disconnected, &connection.context,
            [this, &connection] { peerLeft(connection); });
        QObject::connect(connection.socket, &QLocalSocket::bytesWritten, &connection.context, [this] { scheduleTurn(); });
        connections_.push_back(std::move(made));
        armDeadline(connection);
        readable(connection);
    }
}

void ControlConnections::readable(Connection& connection)
{
    if (connection.socket->canReadLine()) {
        connection.deadline.reset();
        scheduleTurn();
    } else if (connection.socket->bytesAvailable() > limits_.longestLine) {
        refuse(connection, QStringLiteral("request too long"));
    }
}

void ControlConnections::peerLeft(Connection& connection)
{
    // What the peer sent before it left is still answered: the app sends a
    // request and goes without waiting for the answer.
    connection.peerLeft = true;
    connection.deadline.reset();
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
    Connection* connection = connections_[*index].get();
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
        const auto stillServed = [this, connection] {
            return std::any_of(connections_.begin(), connections_.end(),
                [connection](const auto& served) { return served.get() == connection; });
        };
        if (stillServed()) {
            connection->socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            // Sent now, as far as the peer takes it: Qt would send it from the
            // event loop, after work the answer left there (a gallery to
            // draw). Writing may find the peer gone, which drops it there.
            connection->socket->flush();
            if (stillServed() && !connection->socket->canReadLine()) {
                if (connection->peerLeft)
                    drop(*connection);
                else
                    armDeadline(*connection);
            }
        }
    }
    if (nextWithWholeLine())
        scheduleTurn();
}

void ControlConnections::armDeadline(Connection& connection)
{
    connection.deadline = clock_.scheduleOnce(limits_.lineDeadline, [this, &connection] {
        // A peer still taking its answers is not idle.
        if (connection.socket->bytesToWrite() > 0)
            armDeadline(connection);
        else
            refuse(connection, QStringLiteral("no whole request line arrived within %1 ms")
                                   .arg(std::chrono::milliseconds(limits_.lineDeadline).count()));
    });
}

void ControlConnections::refuse(Connection& connection, const QString& why)
{
    connection.socket->write(QJsonDocument(refusal(why)).toJson(QJsonDocument::Compact) + '\n');
    connection.socket->flush();
    drop(connection);
}

void ControlConnections::drop(Connection& connection)
{
    QLocalSocket* socket = connection.socket;
    const auto found = std::find_if(
        connections_.begin(), connections_.end(), [&connection](const auto& served) { return served.get() == &connection; });
    if (found == connections_.end())
        return;
    connections_.erase(found);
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
