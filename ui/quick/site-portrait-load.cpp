#include "ui/quick/site-portrait-load.h"

#include "base/async-worker.h"

namespace pellowmar {

SitePortraitLoad::SitePortraitLoad(QNetworkAccessManager& session, const QUrl& url, SiteDownload::Limits limits,
    WatchClock& clock, QSize fitting, Decode decode, Done done, QObject* parent)
    : QObject(parent)
    , fitting_(fitting)
    , decode_(std::move(decode))
    , done_(std::move(done))
{
    download_ = std::make_unique<SiteDownload>(session, url, limits, clock, [this](std::optional<QByteArray> body) {
        if (body)
            startDecoding(std::move(*body));
        else
            finish(QImage());
    });
}

SitePortraitLoad::~SitePortraitLoad()
{
    // The decoding's wait ends at once; its worker runs on and its picture
    // is dropped.
    decoding_.cancel();
}

void SitePortraitLoad::startDecoding(QByteArray bytes)
{
    QPointer<SitePortraitLoad> self(this);
    decoding_ = FlowTask::start([self, bytes = std::move(bytes), fitting = fitting_, decode = decode_](
                                    CancellationToken token) -> QCoro::Task<> {
        QImage picture;
        try {
            auto work = [bytes, fitting, decode] { return decode(bytes, fitting); };
            picture = co_await runOnContentWorker(token, std::move(work));
        } catch (const CancelledError&) {
            // The view or the process went: nobody shows the picture.
            co_return;
        } catch (const std::exception&) {
            // A picture that cannot be made is shown as none.
        }
        if (self)
            self->finish(std::move(picture));
    });
}

void SitePortraitLoad::finish(QImage picture)
{
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(std::move(picture));
}

} // namespace pellowmar
