#pragma once
// The performer picker's portraits from the product's web site, `SitePortraits`
// in QML: one per opening of the picker, shared by its cards. Each card's
// portrait comes through this object's network session (no cache, no cookies,
// the site's origin only), within a byte limit and a deadline, and is decoded
// by the content pictures' budgeted reader (its header judged first, the
// decoder of the format its bytes name, the pixel budget of a site portrait)
// on a content worker, at the size the card shows it. Neither stage holds the
// process's end (ui/quick/site-portrait-load.h).
#include "ui/quick/site-portrait-load.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QNetworkAccessManager;

namespace pellowmar {

class SitePortraits : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SitePortraits(QObject* parent = nullptr);
    ~SitePortraits() override;

    // Starts fetching the portrait at `url`, to be shown at most `fitting`
    // pixels; see SitePortraitLoad.
    std::unique_ptr<SitePortraitLoad> fetch(const QUrl& url, QSize fitting, SitePortraitLoad::Done done);

    // The decoding of a site portrait: the budgeted reader, fitted, in the
    // pixel format the views draw.
    static QImage decodeSitePortrait(const QByteArray& bytes, QSize fitting);

    // A test's clock or decoding instead of the real ones.
    void setClock(WatchClock& clock) { clock_ = &clock; }
    void setDecode(SitePortraitLoad::Decode decode) { decode_ = std::move(decode); }

private:
    // Made on the first portrait: a picker without any asks nothing.
    QNetworkAccessManager* session_ = nullptr;
    WatchClock* clock_;
    SitePortraitLoad::Decode decode_;
};

} // namespace pellowmar
