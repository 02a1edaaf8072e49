#include "ui/quick/site-download.h"

#include "ui/logic/site-previews.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace pellowmar {

namespace {

// What Qt buffers of a reply that has not been taken yet; beyond it Qt stops
// reading the socket, so a body that arrives faster than it is taken waits in
// the network rather than in memory.
constexpr qint64 readBufferBytes = 256 * 1024;

} // namespace

SiteDownload::SiteDownload(QNetworkAccessManager& session, const QUrl& url, Limits limits, WatchClock& clock,
    Done done, QObject* parent)
    : QObject(parent)
    , limits_(limits)
    , done_(std::move(done))
{
    // The site's addresses only: https, or plain http on a loopback host for
    // local runs.
    const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!url.isValid() || !SiteOrigin::parse(origin.toString(QUrl::FullyEncoded).toStdString())) {
        endLater(std::nullopt);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = session.get(request);
    reply_ = reply;
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &SiteDownload::judgeAnnouncedLength);
    connect(reply, &QNetworkReply::readyRead, this, &SiteDownload::take);
    connect(reply, &QNetworkReply::finished, this, &SiteDownload::complete);
    // The wake-up comes from the event loop, outside every reply signal.
    deadline_ = clock.scheduleOnce(limits_.deadline, [this] { endLater(std::nullopt); });
}

SiteDownload::~SiteDownload()
{
    release();
}

void SiteDownload::judgeAnnouncedLength()
{
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (status.isValid() && status.toInt() == 200 && length.isValid() && length.toLongLong() > limits_.maxBytes)
        endLater(std::nullopt);
}

void SiteDownload::take()
{
    // One byte beyond the limit is enough to know the body is too long.
    const qint64 room = limits_.maxBytes + 1 - body_.size();
    body_.append(reply_->read(std::max<qint64>(room, 1)));
    if (body_.size() > limits_.maxBytes)
        endLater(std::nullopt);
}

void SiteDownload::complete()
{
    // The status first: Qt reports 4xx and 5xx answers as errors too.
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || reply_->error() != QNetworkReply::NoError) {
        endLater(std::nullopt);
        return;
    }
    take();
    if (!ending_)
        endLater(std::move(body_));
}

void SiteDownload::endLater(std::optional<QByteArray> body)
{
    if (ending_)
        return;
    ending_ = true;
    // The reply and the deadline's timer go in end(): this may be a call of
    // either's own signal.
    if (reply_)
        reply_->disconnect(this);
    QMetaObject::invokeMethod(this, [this, body = std::move(body)]() mutable { end(std::move(body)); },
        Qt::QueuedConnection);
}

void SiteDownload::end(std::optional<QByteArray> body)
{
    release();
    body_.clear();
    running_ = false;
    // Last: the call may destroy this object.
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(std::move(body));
}

void SiteDownload::release()
{
    deadline_.reset();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    // Abandoned or ended: nothing more is received for it.
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

} // namespace pellowmar
