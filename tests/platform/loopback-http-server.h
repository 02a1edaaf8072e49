/*
 * Serves bodies registered with put() over HTTP on a loopback port the system picks. Each accepted
 * connection gets a readyRead handler that buffers until the header ends, counts the request path
 * in hits_ whether or not it is known, and answers 200 with the body or 404. It then disconnects,
 * so every request costs one connection. Tests read hits() and totalHits() to prove which paths a
 * client fetched.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the update framework's tests: serves
// fixed bodies by path, one request per connection, and can cut a body short.
// It stops with the test that owns it.
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>

namespace pellowmar::test {

// Requires a QCoreApplication for its sockets, and must live in the same thread as the event loop
// that delivers their signals.
class LoopbackHttpServer {
public:
    struct Resource {
        QByteArray body;
        // Sends only this many bytes of the body while announcing all of it.
        std::optional<qsizetype> cutAfter;
    };

    LoopbackHttpServer()
    {
        // Port 0 asks the system for any free port; url() reads the chosen one back through
        // serverPort().
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const std::string& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromStdString(path));
    }
    void put(const std::string& path, Resource resource) { resources_[path] = std::move(resource); }
    // A path never requested reads as 0, without inserting it into hits_.
    int hits(const std::string& path) const { return hits_.contains(path) ? hits_.at(path) : 0; }
    int totalHits() const
    {
        int total = 0;
        for (const auto& [path, count] : hits_)
            total += count;
        return total;
    }

private:
    void serve(QTcpSocket* socket)
    {
        // The buffer is shared_ptr-owned so that the copies of the lambda share one buffer across
        // all readyRead calls of this socket.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // A request may arrive in pieces: nothing is answered until the blank line that ends
            // the headers. Any request body is ignored.
            if (!request->contains("\r\n\r\n"))
                return;
            const auto line = request->left(request->indexOf("\r\n")).split(' ');
            // The path is the second space-separated token, e.g. "GET /feed.json HTTP/1.1" gives
            // "/feed.json". A line without one gives an empty path, which is still counted and
            // answered 404.
            const std::string path = line.size() > 1 ? line[1].toStdString() : std::string();
            ++hits_[path];
            const auto found = resources_.find(path);
            if (found == resources_.end()) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            } else {
                const auto& body = found->second.body;
                // Content-Length always announces the whole body, even for a cut resource, so a
                // client sees a short read rather than a shorter file.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                socket->write(found->second.cutAfter ? body.left(*found->second.cutAfter) : body);
            }
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    std::map<std::string, Resource> resources_;
    std::map<std::string, int> hits_;
};

} // namespace pellowmar::test
