// Signed requests to the content service and the clock correction that keeps
// their signatures acceptable when the local clock is wrong.
#include "base/async-wakeup.h"
#include "base/http-date.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <cmath>
#include <stdexcept>

namespace pellowmar {

namespace {

double systemClock()
{
    return Date::now().unixSeconds();
}

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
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

} // namespace

// The session of content requests: one network access manager, used only on
// the thread that made it (a Qt requirement), with no cookie jar and no cache.
class ContentLibrary::Network {
public:
    Network()
        : thread_(QThread::currentThread())
    {
        // Content is addressed by digest and verified on arrival; a second
        // copy on disk would only be state to go stale. Cookies are neither
        // sent nor kept (each request says so).
        manager_.setCache(nullptr);
        manager_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }

    QNetworkAccessManager& manager()
    {
        if (QThread::currentThread() != thread_)
            throw std::logic_error("content requests must all come from the thread that made the first one");
        return manager_;
    }

private:
    QThread* thread_;
    QNetworkAccessManager manager_;
};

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

ContentLibrary::~ContentLibrary() = default;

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

ContentLibrary::Network& ContentLibrary::network()
{
    if (!network_)
        network_ = std::make_unique<Network>();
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
    const ContentBody body = co_await receive(std::move(path), retry, std::move(token));
    co_return body.joined();
}

QCoro::Task<ContentBody> ContentLibrary::receive(std::string path, bool retry, CancellationToken token)
{
    token.throwIfCancelled();
    const double offset = clockOffset();
    const QNetworkRequest request = requireRemote().signedRequest(path, offset, clock_());
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(network().manager().get(request));
    // The body is taken piece by piece as it arrives, each piece as Qt
    // received it: read() of what is available hands over Qt's own buffer,
    // where readAll() would copy every object into fresh memory on this
    // thread, which then spends more time on page faults than the network
    // spends on the transfer.
    ContentBody body;
    const auto take = [&body, source = reply.get()] { body.append(source->read(source->bytesAvailable())); };
    {
        const QMetaObject::Connection arriving = QObject::connect(reply.get(), &QIODevice::readyRead, take);
        Wakeup finished(token);
        finished.wakeOn(reply.get(), &QNetworkReply::finished);
        co_await finished;
        QObject::disconnect(arriving);
        if (finished.reason() == WakeReason::cancelled) {
            reply->abort();
            throw CancelledError();
        }
    }
    take();

    // Qt flags every 4xx and 5xx as an error too, so the status comes first:
    // only a reply without one failed on the way.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() && reply->error() != QNetworkReply::NoError)
        throw ContentError::offline(reply->errorString().toStdString());
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    if (status == 200) {
        // A body that broke off is a lost connection, not a short file.
        if (reply->error() != QNetworkReply::NoError)
            throw ContentError::offline(reply->errorString().toStdString());
        co_return body;
    }

    if (status == 403 && retry) {
        const QByteArray dateHeader = reply->rawHeader("Date");
        const std::optional<Date> date = reply->hasRawHeader("Date")
            ? serverDate(std::string_view(dateHeader.constData(), std::size_t(dateHeader.size())))
            : std::nullopt;
        if (date) {
            // Judged against the clock the request was signed with: a clock
            // that was corrected once and then fixed by the user must be
            // corrected back, or every later request would be refused.
            const double now = clock_();
            if (std::abs(date->unixSeconds() - (now + offset)) > clockTolerance) {
                storeClockOffset(date->unixSeconds() - now);
                co_return co_await receive(std::move(path), false, token);
            }
        }
    }

    switch (status) {
    case 401:
    case 403:
    case 409:
        throw refusal(body.joined());
    case 426:
        throw ContentError::refused();
    default:
        throw ContentError::offline("HTTP " + std::to_string(status));
    }
}

} // namespace pellowmar
