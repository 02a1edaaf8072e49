#include "ui/quick/store-previews.h"

#include "ui/logic/site-previews.h"
#include "ui/quick/site-download.h"

#include <QNetworkAccessManager>
#include <QUrl>

namespace pellowmar {

namespace {

// Long enough for the script on a slow connection, short enough that a site
// that stops answering does not hold a session for the picker's whole life.
constexpr std::chrono::seconds scriptDeadline {60};

} // namespace

StorePreviews::StorePreviews(QObject* parent)
    : QObject(parent)
{
    if (const auto configured = SiteOrigin::configured())
        origin_ = QString::fromStdString(configured->toString());
}

StorePreviews::~StorePreviews()
{
    // Nothing is published after the picker is gone: the download is
    // abandoned before its session goes.
    delete download_;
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
    if (!images_.isEmpty() || download_)
        return;
    const auto origin = SiteOrigin::parse(origin_.toStdString());
    if (!origin) {
        emit loadFinished();
        return;
    }
    session_ = new QNetworkAccessManager(this);
    const QUrl url(QString::fromStdString(origin->toString() + std::string(siteDataScriptPath)));
    // A body at the script's limit stops the download there.
    const SiteDownload::Limits limits {siteDataScriptLimit - 1, scriptDeadline};
    download_ = new SiteDownload(*session_, url, limits, eventLoopWatchClock(),
        [this](std::optional<QByteArray> body) { finish(std::move(body)); }, this);
    emit loadingChanged();
}

void StorePreviews::finish(std::optional<QByteArray> body)
{
    const auto origin = SiteOrigin::parse(origin_.toStdString());
    std::optional<SitePreviewIndex> index;
    if (origin && body)
        index = parseDataScript(std::string_view(body->constData(), static_cast<std::size_t>(body->size())));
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
    // Called from the download's own end: both go once it has returned.
    const bool wasLoading = download_ != nullptr;
    if (download_) {
        download_->deleteLater();
        download_ = nullptr;
    }
    if (session_) {
        session_->deleteLater();
        session_ = nullptr;
    }
    if (wasLoading)
        emit loadingChanged();
}

} // namespace pellowmar
