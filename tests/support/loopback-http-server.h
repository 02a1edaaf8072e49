#pragma once
#include "tests/support/test-certificate.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace pellowmar::test {

// One request as the server read it.
struct HttpRequest {
    std::string method;
    std::string target; // path and query, as sent
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    bool hasHeader(const std::string& lowerName) const { return headers.contains(lowerName); }
    std::optional<std::string> header(const std::string& lowerName) const;
};

// What the server does with one request.
struct HttpResponse {
    enum class Action {
        respond, // send the status and body, then close
        drop,    // close the connection without an answer
        hold,    // never answer (until the client gives up or the server stops)
        stream,  // send the status and headers without a length, then the body
                 // over and over without end, until the client closes
    };
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    Action action = Action::respond;
    std::map<std::string, std::string> headers; // more headers ("Location")
    // A stream: one body each `pace`, or as fast as the client takes them
    // when 0; once the client has closed, `streamClosed` is told how many
    // bytes of body were sent.
    std::chrono::milliseconds pace {0};
    std::function<void(std::int64_t sent)> streamClosed;

    static HttpResponse json(int status, std::string body)
    {
        HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        return response;
    }
    static HttpResponse dropped() { return { 0, {}, {}, Action::drop, {}, {}, {} }; }
    static HttpResponse held() { return { 0, {}, {}, Action::hold, {}, {}, {} }; }
    // A 200 answer whose body is `piece` repeated without end.
    static HttpResponse endless(std::string piece, std::chrono::milliseconds pace = {},
        std::function<void(std::int64_t sent)> closed = {})
    {
        HttpResponse response;
        response.body = std::move(piece);
        response.contentType = "application/octet-stream";
        response.action = Action::stream;
        response.pace = pace;
        response.streamClosed = std::move(closed);
        return response;
    }
};

// A fake of an outside service for tests: HTTP/1.1 on 127.0.0.1 only, over TLS
// when given a certificate, one request per connection. It records every
// request and answers each through the handler (404 without one). It lives on
// the thread that made it and needs that thread's event loop. It stops by
// itself after a spell with no requests, and when it is destroyed.
class LoopbackHttpServer : public QObject {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit LoopbackHttpServer(std::optional<TestCertificate> tls = std::nullopt,
        std::chrono::milliseconds idleLimit = std::chrono::seconds(60));
    ~LoopbackHttpServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    unsigned port() const;
    // "https://127.0.0.1:<port>" (or "http://..." without TLS).
    std::string origin() const;
    const std::vector<HttpRequest>& requests() const { return requests_; }
    // Requests whose target is exactly this path (no query).
    std::vector<HttpRequest> requestsTo(const std::string& path) const;
    // Answers the held requests now with this response.
    void releaseHeld(const HttpResponse& response);
    bool listening() const;
    // Connections accepted so far, whether or not they sent a request.
    int connections() const { return connections_; }

private:
    void acceptPending();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpResponse& response);
    void stream(QTcpSocket* socket, const HttpResponse& response);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    Handler handler_;
    std::vector<HttpRequest> requests_;
    std::vector<QTcpSocket*> held_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    QTimer idle_;
    int connections_ = 0;
};

} // namespace pellowmar::test
