// The delegate's first-download hand-off: with no usable content the window
// shows the first-download screen, and the model starts once that download
// has finished.
#include "app/pellowmar-delegate.h"

#include "app/app-hooks.h"
#include "app/app-views.h"
#include "app/launch-content.h"
#include "app/setup-window.h"
#include "base/async-worker.h"
#include "content-store/content-library.h"
#include "content/version-index.h"
#include "flow-ui/quick/content-download.h"
#include "model/brand-artwork.h"
#include "model/model-start-support.h"
#include "updater/app-updater.h"

#include <QQmlEngine>
#include <QUrl>

namespace pellowmar {

void PellowmarDelegate::showInitialDownload()
{
    if ((shell_.desktop && !window_) || !library_)
        return;
    QPointer<PellowmarDelegate> self(this);
    const std::filesystem::path resources = shell_.resourcesFolder;
    auto download = std::make_unique<ContentDownload>(
        ContentDownload::forLibrary(library_, savedPerformer(*store_), castCheck()),
        [self](ContentLibrary::LiveContent live) {
            if (self)
                self->finishInitialDownload(std::move(live));
        });
    download->setUpdateRequired([self] {
        if (self && self->updater_)
            self->updater_->checkForUpdates();
    });
    initialDownload_ = std::move(download);

    if (window_) {
        prepareAppViewEngine(*window_->engine(), nullptr);
        // The wordmark only when every brand picture is there.
        const QUrl brandFolder = BrandArtwork::load(resources)
            ? QUrl::fromLocalFile(QString::fromStdString((resources / "Brand").string()))
            : QUrl();
        window_->showView(QStringLiteral("FirstDownloadContent"), {
            {QStringLiteral("download"), QVariant::fromValue<QObject*>(initialDownload_.get())},
            {QStringLiteral("brandFolder"), brandFolder},
            {QStringLiteral("language"), QString::fromUtf8(UILanguage::current().rawValue())},
            {QStringLiteral("delegate"), QVariant::fromValue<QObject*>(this)},
        });
        buildMainMenu(UILanguage::current());
        bringWindowToFront();
    }
    initialDownload_->begin();
}

void PellowmarDelegate::finishInitialDownload(ContentLibrary::LiveContent live)
{
    // The screen's attempt is still on the stack: its object goes once that
    // has returned.
    if (initialDownload_)
        initialDownload_.release()->deleteLater();
    FlowTask::start([this, live = std::move(live)](CancellationToken token) {
        return startModelAfterDownload(live, std::move(token));
    });
}

QCoro::Task<> PellowmarDelegate::startModelAfterDownload(ContentLibrary::LiveContent live, CancellationToken token)
{
    QPointer<PellowmarDelegate> self(this);
    // What the model is made of is read on a content worker, from the index
    // files housekeeping read.
    auto read = [index = live.index, folder = live.folder, store = *store_, resources = shell_.resourcesFolder] {
        VersionIndexes readings;
        if (index)
            readings.keep(index);
        return readStartContent(*readings.of(folder), readings, store, resources);
    };
    StartContent content;
    try {
        content = co_await runOnContentWorker(token, std::move(read));
    } catch (const CancelledError&) {
        co_return;
    }
    if (!self)
        co_return;
    try {
        startModel(live.folder, true, std::move(content));
    } catch (...) {
        showStartFailure(std::current_exception());
    }
}

} // namespace pellowmar
