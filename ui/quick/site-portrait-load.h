#pragma once
// One portrait of the product's web site on its way to a view: its download
// (ui/quick/site-download.h), then its decoding on a content worker, at the
// size the view shows it. Destroying the load abandons it at either stage: the
// download is aborted, and a decoding already running is left to end on its
// worker, where the process's end does not wait for it (base/async-worker.h);
// its picture is dropped.
#include "model/flow-task.h"
#include "ui/quick/site-download.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>

namespace pellowmar {

class SitePortraitLoad : public QObject {
    Q_OBJECT

public:
    // Makes the picture shown from the downloaded bytes, fitted within
    // `fitting` pixels; a null image when it cannot be shown. Runs on a
    // content worker, so it owns everything it uses.
    using Decode = std::function<QImage(const QByteArray& bytes, QSize fitting)>;
    // The picture, or a null image when there is none to show.
    using Done = std::function<void(QImage picture)>;

    // Starts the download at once. `done` is called once, from the event
    // loop, unless the load goes first; it must not destroy the load.
    SitePortraitLoad(QNetworkAccessManager& session, const QUrl& url, SiteDownload::Limits limits, WatchClock& clock,
        QSize fitting, Decode decode, Done done, QObject* parent = nullptr);
    ~SitePortraitLoad() override;

private:
    void startDecoding(QByteArray bytes);
    void finish(QImage picture);

    QSize fitting_;
    Decode decode_;
    Done done_;
    std::unique_ptr<SiteDownload> download_;
    FlowTask decoding_;
};

} // namespace pellowmar
