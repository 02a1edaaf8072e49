/*
 * Sends one JSON request line over a local socket and waits for one answer line. It tells apart
 * four outcomes: a host that answered, no host at all, a host that could not be reached, and a
 * host that took the request but gave no answer. For a change, the wait has two parts: first up to
 * the ordinary answer time, then a single call to `busy`, then more waiting up to the longer
 * change limit.
 */
#include "widget-host/host-request.h"

#include <QJsonDocument>
#include <QLocalSocket>

#include <algorithm>

namespace pellowmar {

namespace {

using Clock = std::chrono::steady_clock;

QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// A change the host took without answering: whether it made it is unknown.
QString unknownOutcome(const QString& what)
{
    return what
        + QStringLiteral("; it may still carry out the request: pellowmar-widget-host list shows the widgets it keeps");
}

} // namespace

HostReply askHost(const QString& socketPath, const QJsonObject& request, bool change, const HostPatience& patience,
    const std::function<void()>& busy)
{
    using Outcome = HostReply::Outcome;
    if (socketPath.isEmpty())
        return {Outcome::noHost, {}, QStringLiteral("there is no private runtime folder, so no widget host can be reached")};
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // A server that is not found, or that refuses, means nothing listens and no host runs; any
    // other error means a host is there but the connection failed.
    if (!socket.waitForConnected(int(patience.connect.count()))) {
        const bool none = socket.error() == QLocalSocket::ServerNotFoundError
            || socket.error() == QLocalSocket::ConnectionRefusedError;
        return {none ? Outcome::noHost : Outcome::unreachable, {},
            QStringLiteral("no widget host answers at %1 (%2).\nStart one first: pellowmar-widget-host &")
                .arg(socketPath, socket.errorString())};
    }
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();

    const Clock::time_point asked = Clock::now();
    // A change waits for the larger of the two limits, so a `changeAnswer` shorter than `answer`
    // never cuts the wait below the ordinary one.
    const std::chrono::milliseconds limit = change ? std::max(patience.changeAnswer, patience.answer) : patience.answer;
    bool toldBusy = false;
    while (!socket.canReadLine()) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
        if (change && !toldBusy && waited >= patience.answer) {
            toldBusy = true;
            if (busy)
                busy();
        }
        if (waited >= limit)
            return {Outcome::noAnswer, {},
                change ? unknownOutcome(QStringLiteral("the widget host did not answer within %1 seconds").arg(seconds(limit)))
                       : QStringLiteral("the widget host did not answer")};
        // Before the busy notice, the wait ends at the answer mark so that `busy` fires on time.
        // For example, with answer 10 s and 4 s already waited, the wait is 6 s; after that it
        // runs up to `limit`.
        const auto next = change && !toldBusy ? patience.answer - waited : limit - waited;
        // A failed wait ends the request only when the socket has closed and no complete line is
        // buffered; otherwise the loop checks the elapsed time again.
        if (!socket.waitForReadyRead(int(std::max<std::chrono::milliseconds::rep>(1, next.count())))
            && socket.state() != QLocalSocket::ConnectedState && !socket.canReadLine())
            return {Outcome::noAnswer, {},
                change ? unknownOutcome(QStringLiteral("the widget host ended the connection without an answer"))
                       : QStringLiteral("the widget host did not answer")};
    }
    // Only the first line is read; a line that is not a JSON object gives an empty reply object.
    return {Outcome::answered, QJsonDocument::fromJson(socket.readLine()).object(), {}};
}

} // namespace pellowmar
