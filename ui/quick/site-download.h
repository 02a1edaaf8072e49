#pragma once
// One GET of an address of the product's web site, held to a byte limit and a
// deadline. The site is outside the system: an answer that keeps sending must
// not fill the memory, and one that never ends (or trickles a byte now and
// then) must not hold a view's picture, or its session, for good. Nothing is
// cached and no cookie is sent or kept; only an origin a site may have is
// asked (https, or plain http on a loopback host), and a redirect is followed
// only on the same origin.
//
// The body is taken as it arrives and never held beyond the limit: a longer
// announced length or a longer body ends the download at once. The end is
// always handed over from the event loop, never from inside a reply's own
// signal, which must return before its reply may be aborted.
#include "platform/watch-clock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace pellowmar {

class SiteDownload : public QObject {
    Q_OBJECT

public:
    struct Limits {
        // The longest body taken.
        qint64 maxBytes = 0;
        // How long the whole download may take, from the request to the
        // body's last byte.
        std::chrono::milliseconds deadline {30'000};
    };
    // The body of a 200 answer within the limits; no value for anything else
    // (a transport failure, another status, a body beyond the limit, the
    // deadline).
    using Done = std::function<void(std::optional<QByteArray> body)>;

    // Starts the download through `session`, whose wake-ups come from
    // `clock`. `done` is called once, from the event loop, unless this object
    // goes first; it may destroy this object.
    SiteDownload(QNetworkAccessManager& session, const QUrl& url, Limits limits, WatchClock& clock, Done done,
        QObject* parent = nullptr);
    // Abandons a download still running: its request is aborted and `done`
    // is never called.
    ~SiteDownload() override;

    bool running() const { return running_; }

private:
    void take();
    void judgeAnnouncedLength();
    void complete();
    // Stops listening to the reply and ends the download from the event loop.
    void endLater(std::optional<QByteArray> body);
    void end(std::optional<QByteArray> body);
    void release();

    Limits limits_;
    Done done_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<WatchTimer> deadline_;
    QByteArray body_;
    bool running_ = true;
    bool ending_ = false;
};

} // namespace pellowmar
