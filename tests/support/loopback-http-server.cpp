/*
 * Serves HTTP/1.1 on the loopback address through Qt's event loop. Each accepted socket becomes a
 * child of the server, and its bytes gather in a buffer of its own until parseRequest finds a
 * whole request. That request is recorded, handed to the handler, and answer carries out the
 * action of the response. Held sockets wait in held_ until releaseHeld or the idle timer frees
 * them; streamed sockets are fed by a timer or by bytesWritten. When a socket is destroyed, its
 * entries in buffers_ and held_ go with it.
 */
#include "tests/support/loopback-http-server.h"

#include "tests/support/http-reason.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pellowmar::test {

namespace {

std::string lower(std::string text)
{
    // The cast to unsigned char keeps a byte above 127 from reaching tolower as a negative value,
    // which is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // Cuts spaces and tabs from both ends: "  a b\t" becomes "a b", and an all-blank text becomes
    // empty.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The request at the front of `buffer` once it is complete.
std::optional<HttpRequest> parseRequest(const QByteArray& buffer)
{
    // Nothing comes back until the blank line after the head has arrived, and again until the
    // whole body has arrived, so readFrom simply waits for more bytes.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const std::string head = buffer.left(end).toStdString();
    HttpRequest request;
    std::size_t lineStart = 0;
    bool first = true;
    // The head excludes the final CRLF, so its last line has none; the clamp to the size and "<="
    // still read it, and lineStart then passes the end.
    while (lineStart <= head.size()) {
        const std::size_t lineEnd = std::min(head.find("\r\n", lineStart), head.size());
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        if (first) {
            // For "GET /a?b=1 HTTP/1.1" the method is "GET" and the target is "/a?b=1", query
            // included.
            const auto space = line.find(' ');
            const auto second = line.find(' ', space + 1);
            request.method = line.substr(0, space);
            request.target = line.substr(space + 1, second - space - 1);
            first = false;
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            // Names are stored in lower case, so header() and hasHeader() take lower case; of a
            // repeated header the last value stays.
            request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
        lineStart = lineEnd + 2;
    }
    std::size_t length = 0;
    // Without Content-Length the body is empty.
    if (auto value = request.header("content-length"))
        length = std::stoul(*value);
    const qsizetype bodyStart = end + 4;
    // With the head ending at 100, the body starts at 104; a length of 10 needs at least 114
    // buffered bytes.
    if (buffer.size() - bodyStart < static_cast<qsizetype>(length))
        return std::nullopt;
    request.body = buffer.mid(bodyStart, static_cast<qsizetype>(length)).toStdString();
    return request;
}

} // namespace

std::optional<std::string> HttpRequest::header(const std::string& lowerName) const
{
    const auto it = headers.find(lowerName);
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

LoopbackHttpServer::LoopbackHttpServer(std::optional<TestCertificate> tls, std::chrono::milliseconds idleLimit)
    : tls_(tls.has_value())
{
    if (!QCoreApplication::instance())
        throw std::runtime_error("the loopback server needs the program's QCoreApplication");
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(tls->certificatePem), QSsl::Pem));
        configuration.setPrivateKey(QSslKey(QByteArray::fromStdString(tls->privateKeyPem), QSsl::Ec, QSsl::Pem));
        // Clients are not asked for certificates of their own.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { acceptPending(); });
    // Port 0 lets the system pick a free port, which port() reads back.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the loopback server cannot listen: " + server_->errorString().toStdString());
    idle_.setSingleShot(true);
    idle_.setInterval(idleLimit);
    // When no request has arrived for idleLimit, the server stops listening and aborts the held
    // sockets; sockets that are being answered or streamed stay open.
    QObject::connect(&idle_, &QTimer::timeout, this, [this] {
        server_->close();
        for (QTcpSocket* socket : held_)
            socket->abort();
        held_.clear();
    });
    idle_.start();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The listener is closed first, so no new connection comes in while the sockets are deleted.
    server_->close();
    // While the members still exist: the sockets' last signals reach them.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
        delete socket;
}

unsigned LoopbackHttpServer::port() const
{
    return server_->serverPort();
}

std::string LoopbackHttpServer::origin() const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

bool LoopbackHttpServer::listening() const
{
    return server_->isListening();
}

std::vector<HttpRequest> LoopbackHttpServer::requestsTo(const std::string& path) const
{
    std::vector<HttpRequest> result;
    // The target is compared whole, so a request carrying a query never matches a bare path.
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(result),
        [&path](const HttpRequest& request) { return request.target == path; });
    return result;
}

void LoopbackHttpServer::releaseHeld(const HttpResponse& response)
{
    // held_ is emptied before answering, so a response that holds again puts the sockets into a
    // fresh list instead of the one being walked.
    auto held = std::exchange(held_, {});
    for (QTcpSocket* socket : held)
        answer(socket, response);
}

void LoopbackHttpServer::acceptPending()
{
    while (server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        // As children of the server, the sockets are found and deleted by the destructor.
        socket->setParent(this);
        ++connections_;
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // A closed socket is deleted later; its destroyed signal then clears its buffer and any
        // held entry.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QObject::destroyed, this, [this, socket] {
            buffers_.erase(socket);
            std::erase(held_, socket);
        });
        // Bytes that arrived before readyRead was connected are read at once.
        readFrom(socket);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    // A socket seen for the first time gets an empty buffer here.
    QByteArray& buffer = buffers_[socket];
    buffer.append(socket->readAll());
    auto request = parseRequest(buffer);
    if (!request)
        return;
    // The buffer is cleared whole, so any bytes after the body are dropped, in keeping with one
    // request per connection.
    buffer.clear();
    // Each whole request restarts the idle spell.
    idle_.start();
    requests_.push_back(*request);
    // Without a handler, every request gets 404 with "{}".
    const HttpResponse response = handler_ ? handler_(*request) : HttpResponse::json(404, "{}");
    answer(socket, response);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const HttpResponse& response)
{
    switch (response.action) {
    case HttpResponse::Action::hold:
        held_.push_back(socket);
        return;
    case HttpResponse::Action::drop:
        socket->abort();
        return;
    case HttpResponse::Action::stream:
        stream(socket, response);
        return;
    case HttpResponse::Action::respond:
        break;
    }
    // A plain answer carries Content-Length and "Connection: close"; disconnectFromHost closes
    // only after the queued bytes are written.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + httpReasonPhrase(response.status) + "\r\n";
    if (!response.contentType.empty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(QByteArray::fromStdString(head + response.body));
    socket->disconnectFromHost();
}

void LoopbackHttpServer::stream(QTcpSocket* socket, const HttpResponse& response)
{
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + httpReasonPhrase(response.status) + "\r\n";
    if (!response.contentType.empty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // No Content-Length is sent, so the client can only read until the connection closes.
    socket->write(QByteArray::fromStdString(head + "Connection: close\r\n\r\n"));
    struct Stream {
        QByteArray piece;
        std::int64_t sent = 0;
    };
    // The state is shared by the send lambda, the timer or bytesWritten handler and the
    // disconnected handler, and lives as long as any of them.
    auto state = std::make_shared<Stream>(Stream {QByteArray::fromStdString(response.body)});
    // An empty body is streamed as 64 KiB pieces of 'x'.
    if (state->piece.isEmpty())
        state->piece = QByteArray(64 * 1024, 'x');
    // Never more than a little ahead of the client, so that the stream costs
    // this side no memory however long it runs.
    constexpr qint64 ahead = 256 * 1024;
    const auto send = [socket, state] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < ahead) {
            socket->write(state->piece);
            state->sent += state->piece.size();
        }
    };
    if (response.pace.count() > 0) {
        // The timer is a child of the socket, so it stops and goes away with it.
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, send);
        timer->start(response.pace);
    } else {
        // Without a pace, each bytesWritten tops the queue back up to `ahead`, so the stream runs
        // as fast as the client reads.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, send] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < ahead)
                send();
        });
    }
    // The first piece goes out at once, without waiting for the timer or a bytesWritten.
    send();
    if (response.streamClosed) {
        // `sent` counts the bytes handed to the socket, not the bytes the client received.
        QObject::connect(socket, &QTcpSocket::disconnected, socket,
            [state, closed = response.streamClosed] { closed(state->sent); });
    }
}

} // namespace pellowmar::test
