#include "ui/quick/site-portraits.h"

#include "content/content-file-limits.h"
#include "content/content-picture.h"

#include <QNetworkAccessManager>

namespace pellowmar {

namespace {

// Long enough for a real portrait on a slow connection, short enough that a
// site that stops answering frees its card's connection.
constexpr SiteDownload::Limits portraitLimits {qint64(maxSitePortraitBytes), std::chrono::seconds(30)};

} // namespace

SitePortraits::SitePortraits(QObject* parent)
    : QObject(parent)
    , clock_(&eventLoopWatchClock())
    , decode_(&SitePortraits::decodeSitePortrait)
{
}

// The session goes with this object, and with it every reply still running.
SitePortraits::~SitePortraits() = default;

std::unique_ptr<SitePortraitLoad> SitePortraits::fetch(const QUrl& url, QSize fitting, SitePortraitLoad::Done done)
{
    if (!session_)
        session_ = new QNetworkAccessManager(this);
    return std::make_unique<SitePortraitLoad>(
        *session_, url, portraitLimits, *clock_, fitting, decode_, std::move(done));
}

QImage SitePortraits::decodeSitePortrait(const QByteArray& bytes, QSize fitting)
{
    const QImage picture = decodePictureToFit(bytes, ContentPictureKind::sitePortrait, fitting);
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace pellowmar
