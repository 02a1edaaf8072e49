#include "ui/quick/site-portraits.h"

#include "content/content-file-limits.h"
#include "content/content-picture.h"

#include <QNetworkAccessManager>

namespace pellowmar {

SitePortraits::SitePortraits(QObject* parent)
    : QObject(parent)
    , limits_(defaultLimits())
    , clock_(&eventLoopWatchClock())
    , decode_(&SitePortraits::decodeSitePortrait)
{
}

// The session goes with this object, and with it every reply still running.
SitePortraits::~SitePortraits() = default;

SiteDownload::Limits SitePortraits::defaultLimits()
{
    // Long enough for a real portrait on a slow connection, short enough that
    // a site that stops answering frees its card's connection.
    return {qint64(maxSitePortraitBytes), std::chrono::seconds(30)};
}

std::unique_ptr<SitePortraitLoad> SitePortraits::fetch(const QUrl& url, QSize fitting, SitePortraitLoad::Done done)
{
    if (!session_)
        session_ = new QNetworkAccessManager(this);
    return std::make_unique<SitePortraitLoad>(*session_, url, limits_, *clock_, fitting, decode_, std::move(done));
}

QImage SitePortraits::decodeSitePortrait(const QByteArray& bytes, QSize fitting)
{
    const QImage picture = decodePictureToFit(bytes, ContentPictureKind::sitePortrait, fitting);
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace pellowmar
