#include "ui/quick/store-previews.h"

#include "ui/logic/site-previews.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace pellowmar {

namespace {

// Long enough for a slow connection, short enough that a hung site does not
// hold a session for the picker's whole life.
constexpr int transferTimeoutMs = 30'000;

} // namespace

StorePreviews::StorePreviews(QObject* parent)
    : QObject(parent)
{
    if (const auto configured = SiteOrigin::configured())
        origin_ = QString::fromStdString(configured->toString());
}

StorePreviews::~StorePreviews()
{
    // Nothing is published after the picker is gone; the session and its
    // replies go with this object.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void StorePreviews::setOrigin(const QString& origin)
{
    if (origin == origin_)
        return;
    origin_ = origin;
    emit originChanged();
}

void StorePreviews::load()
{
    if (!images_.isEmpty() || reply_)
        return;
    const auto origin = SiteOrigin::parse(origin_.toStdString());
    if (!origin) {
        emit loadFinished();
        return;
    }
    session_ = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(QString::fromStdString(origin->toString() + std::string(siteDataScriptPath))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = session_->get(request);
    reply_ = reply;
    // The limit holds while the body arrives: a declared or received size at
    // the limit stops the download at once.
    const auto overLimit = [this, reply](qint64 received, qint64 total) {
        if (received >= siteDataScriptLimit || total >= siteDataScriptLimit) {
            reply->disconnect(this);
            // Ended once the reply's signal is over: Qt goes on with the reply
            // after it (aborted inside its last downloadProgress, a reply
            // emits finished twice).
            QMetaObject::invokeMethod(
                this,
                [this, reply] {
                    if (reply_ != reply)
                        return;
                    end();
                    emit loadFinished();
                },
                Qt::QueuedConnection);
        }
    };
    connect(reply, &QNetworkReply::downloadProgress, this, overLimit);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    emit loadingChanged();
}

void StorePreviews::finish(QNetworkReply* reply)
{
    const auto origin = SiteOrigin::parse(origin_.toStdString());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<SitePreviewIndex> index;
    if (origin && reply->error() == QNetworkReply::NoError && status == 200) {
        const QByteArray body = reply->read(siteDataScriptLimit);
        if (body.size() < siteDataScriptLimit && reply->atEnd())
            index = parseDataScript(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    }
    end();
    if (index) {
        QVariantMap images;
        for (const auto& [id, url] : sitePortraits(*origin, *index))
            images.insert(QString::fromStdString(id), url ? QString::fromStdString(*url) : QString());
        if (images != images_) {
            images_ = images;
            emit imagesChanged();
        }
    }
    emit loadFinished();
}

void StorePreviews::end()
{
    const bool wasLoading = reply_ != nullptr;
    if (reply_) {
        // A finished reply (end() runs inside its finished signal then) has
        // nothing to abort.
        if (reply_->isRunning())
            reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    if (session_) {
        session_->deleteLater();
        session_ = nullptr;
    }
    if (wasLoading)
        emit loadingChanged();
}

} // namespace pellowmar
