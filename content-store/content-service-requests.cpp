// Signed requests to the content service, the clock correction that keeps
// their signatures acceptable when the local clock is wrong, and the bounds
// every reply is held to: the size of its body, the least pace of its
// transfer and the service's origin.
#include "base/async-wakeup.h"
#include "base/http-date.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content-store/content-network-thread.h"
#include "content-store/network-failure.h"
#include "content-store/reply-sink.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace pellowmar {

namespace {

// The body of a refusal is read only for its error code, a line of JSON.
constexpr std::int64_t maxRefusalBytes = 64 * 1024;
// What Qt buffers of a reply that has not been taken yet. Beyond it Qt stops
// reading the socket, so a body that arrives faster than it is written waits
// in the network, not in memory. Qt reads on only after the next read on this
// thread; a buffer of one megabyte held four loopback transfers to about half
// the pace of a plain parallel download.
constexpr qint64 readBufferBytes = 4 << 20;

double systemClock()
{
    return Date::now().unixSeconds();
}

// A reply still running when its request ends (a failure found on the way)
// is aborted, so that nothing more is received for it.
struct ReplyCloser {
    void operator()(QNetworkReply* reply) const
    {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

// 401, 403 and 409 carry the reason in a JSON body; only the version change is
// told apart, everything else is a refusal of this app.
ContentError refusal(const QByteArray& body)
{
    try {
        const Json json = parseJson(std::string_view(body.constData(), std::size_t(body.size())));
        if (json.is_object()) {
            const auto error = json.find("error");
            if (error != json.end() && error->is_string() && error->get<std::string>() == "CONTENT_VERSION_CHANGED")
                return ContentError::manifestChanged();
        }
    } catch (const JsonError&) {
    }
    return ContentError::refused();
}

// A reply that failed on the way. Every abort of ours ends the request at
// once, so a cancelled reply is one that Qt's time-out ended.
ContentError transportFailure(const QNetworkReply& reply)
{
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return ContentError::timedOut();
    return networkFailure(reply.error(), reply.errorString());
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The final status of the answer, once its headers are in. While the next
// answer is awaited Qt may show an informational status.
std::optional<int> finalStatus(const QNetworkReply& reply)
{
    const QVariant attribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!attribute.isValid())
        return std::nullopt;
    const int status = attribute.toInt();
    const bool informational
        = status >= 100 && status < 200 && (reply.isRunning() || reply.error() != QNetworkReply::NoError);
    if (informational)
        return std::nullopt;
    return status;
}

// Where a redirect leads, when it names a place at all.
std::optional<QUrl> redirectTarget(const QNetworkReply& reply, const QUrl& from)
{
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return std::nullopt;
    return from.resolved(QUrl::fromEncoded(location));
}

// Throws when the status and the announced length alone settle the answer:
// a body longer than the sink takes, a refusal of this app's version, an
// unexpected status, or a refusal too long to be read for its code.
void admitAnswer(int status, std::int64_t announced, const ReplySink& sink)
{
    if (status == 200) {
        if (announced > sink.limit())
            throw sink.overLimit();
        return;
    }
    if (status == 426)
        throw ContentError::refused();
    if (status != 401 && status != 403 && status != 409)
        throw ContentError::offline("HTTP " + std::to_string(status));
    if (announced > maxRefusalBytes)
        throw ContentError::refused();
}

// The new clock offset when a 403 came with a "Date" more than the tolerance
// away from the clock the request was signed with (`now` plus `offset`): a
// clock that was corrected once and then fixed by the user must be corrected
// back, or every later request would be refused.
std::optional<double> clockCorrection(const QNetworkReply& reply, double now, double offset)
{
    if (!reply.hasRawHeader("Date"))
        return std::nullopt;
    const QByteArray header = reply.rawHeader("Date");
    const std::optional<Date> date
        = ContentLibrary::serverDate(std::string_view(header.constData(), std::size_t(header.size())));
    if (!date || std::abs(date->unixSeconds() - (now + offset)) <= ContentLibrary::clockTolerance)
        return std::nullopt;
    return date->unixSeconds() - now;
}

// The body of a document, held in memory up to its limit.
class DocumentSink final : public ReplySink {
public:
    std::int64_t limit() const override { return ContentLibrary::maxDocumentBytes; }
    // Nothing this app could read is that long: the service offers content
    // for another app.
    ContentError overLimit() const override { return ContentError::refused(); }
    QCoro::Task<> take(QByteArray piece) override
    {
        body_.append(piece);
        co_return;
    }
    QByteArray body() const { return body_; }

private:
    QByteArray body_;
};

} // namespace

ContentLibrary::ContentLibrary(SharedStore store)
    : store_(std::move(store))
    , clock_(systemClock)
{
}

ContentLibrary::ContentLibrary(SharedStore store, ContentRemote remote)
    : store_(std::move(store))
    , remote_(std::move(remote))
    , clock_(systemClock)
{
}

// The transfers end, and their thread with them, before anything they use.
ContentLibrary::~ContentLibrary()
{
    if (network_)
        network_->stop();
}

void ContentLibrary::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(systemClock);
}

double ContentLibrary::clockOffset() const
{
    std::lock_guard guard(lock_);
    return offset_;
}

void ContentLibrary::storeClockOffset(double offset)
{
    std::lock_guard guard(lock_);
    offset_ = offset;
}

ContentRemote ContentLibrary::requireRemote() const
{
    if (!remote_)
        throw std::logic_error("this content library has no content service");
    return *remote_;
}

ContentNetworkThread& ContentLibrary::network()
{
    std::lock_guard guard(networkLock_);
    if (!network_)
        network_ = std::make_unique<ContentNetworkThread>();
    return *network_;
}

std::optional<Date> ContentLibrary::serverDate(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    return parseHttpDate(*text);
}

QCoro::Task<QByteArray> ContentLibrary::fetch(std::string path, bool retry, CancellationToken token)
{
    auto document = std::make_shared<DocumentSink>();
    if (network().isCurrent()) {
        co_await receive(std::move(path), retry, *document, std::move(token));
        co_return document->body();
    }
    ContentNetworkThread::Job request = [this, path = std::move(path), retry, document](CancellationToken jobToken,
                                            ContentNetworkThread::Report) {
        return receive(path, retry, *document, std::move(jobToken));
    };
    co_await network().run(std::move(request), std::move(token), {});
    co_return document->body();
}

QCoro::Task<> ContentLibrary::receive(std::string path, bool retry, ReplySink& sink, CancellationToken token,
    int redirectsLeft)
{
    token.throwIfCancelled();
    const double offset = clockOffset();
    const TransferPace pace = pace_;
    const QNetworkRequest request = requireRemote().signedRequest(path, offset, clock_());
    const std::unique_ptr<QNetworkReply, ReplyCloser> reply(network().manager().get(request));
    reply->setReadBufferSize(readBufferBytes);
    QElapsedTimer clock;
    clock.start();

    std::optional<int> status;
    std::optional<std::string> redirect; // the path a redirect leads to
    std::int64_t received = 0;           // bytes of the body so far
    QByteArray refusalBody;
    for (;;) {
        // The status decides what becomes of the body, once it is known.
        if (!status) {
            status = finalStatus(*reply);
            const std::optional<double> corrected
                = status == 403 && retry ? clockCorrection(*reply, clock_(), offset) : std::nullopt;
            if (corrected) {
                storeClockOffset(*corrected);
                reply->abort();
                co_await receive(std::move(path), false, sink, token, redirectsLeft);
                co_return;
            }
            // A redirect is followed only within the service's endpoint:
            // anywhere else the request would go to a host the app was never
            // told to trust, over plain http from a loopback endpoint.
            const std::optional<QUrl> target
                = status && isRedirect(*status) ? redirectTarget(*reply, request.url()) : std::nullopt;
            if (target && redirectsLeft > 0) {
                redirect = requireRemote().pathOf(*target);
                if (!redirect)
                    throw ContentError::redirectedAway();
            }
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (status && !redirect)
                admitAnswer(*status, announced.isValid() ? announced.toLongLong() : 0, sink);
        }

        // What has arrived, taken before anything more is awaited.
        const qint64 available = status ? reply->bytesAvailable() : 0;
        if (available > 0 && redirect) {
            // A redirect's own body says nothing; beyond a refusal's length
            // it is not waited for.
            received += reply->skip(available);
            if (received > maxRefusalBytes)
                break;
            continue;
        }
        if (available > 0) {
            const bool content = *status == 200;
            if (received + available > (content ? sink.limit() : maxRefusalBytes))
                throw content ? sink.overLimit() : ContentError::refused();
            QByteArray piece = reply->read(available);
            received += piece.size();
            if (content)
                co_await sink.take(std::move(piece));
            else
                refusalBody.append(piece);
            continue;
        }
        if (reply->isFinished())
            break;

        const double behind = pace.behindAfter(received) - double(clock.elapsed()) / 1000;
        if (behind <= 0)
            throw ContentError::timedOut();
        Wakeup wake(token);
        wake.wakeOn(reply.get(), &QNetworkReply::metaDataChanged);
        wake.wakeOn(reply.get(), &QNetworkReply::readyRead);
        wake.wakeOn(reply.get(), &QNetworkReply::finished);
        wake.setTimeout(std::chrono::milliseconds(std::llround(std::ceil(behind * 1000))));
        if (co_await wake == WakeReason::cancelled)
            throw CancelledError();
    }

    // The redirect is followed once its answer is over, as a request of its
    // own, signed for where it goes. A redirect that Qt follows within the
    // reply is now and then sent twice, even on a connection kept open. (Where
    // the service closes the connection after its answer, Qt 6.4 may still
    // send the next request twice, as any request after a closed connection:
    // the body arrives once all the same.)
    if (redirect) {
        reply->abort();
        co_await receive(std::move(*redirect), retry, sink, token, redirectsLeft - 1);
        co_return;
    }
    // Qt flags every 4xx and 5xx as an error too, so the status comes first:
    // only a reply without one failed on the way.
    if (!status) {
        if (reply->error() != QNetworkReply::NoError)
            throw transportFailure(*reply);
        throw ContentError::offline("HTTP 0");
    }
    if (*status == 200) {
        // A body that broke off is a lost connection, not a short file.
        if (reply->error() != QNetworkReply::NoError)
            throw transportFailure(*reply);
        co_return;
    }
    throw refusal(refusalBody);
}

} // namespace pellowmar
