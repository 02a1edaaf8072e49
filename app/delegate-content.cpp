// The delegate's first-download hand-off: with no usable content the window
// shows the first-download screen, and the model starts once that download
// has finished, or, when that download was refused and the live version can
// serve the start with another performer, on the content that is installed.
#include "app/pellowmar-delegate.h"

#include "app/app-hooks.h"
#include "app/app-views.h"
#include "app/launch-content.h"
#include "app/setup-window.h"
#include "base/async-worker.h"
#include "base/start-phases.h"
#include "content-store/content-library.h"
#include "content/version-index.h"
#include "flow-ui/quick/content-download.h"
#include "model/brand-artwork.h"
#include "model/model-start-support.h"
#include "model/pellowmar-model.h"
#include "updater/app-updater.h"

#include <QQmlEngine>
#include <QUrl>

#include <optional>

namespace pellowmar {

namespace {

// What the model is made of, read on a content worker from the index files
// housekeeping read; none once the work is cancelled.
QCoro::Task<std::optional<StartContent>> readStartContentOnWorker(ContentLibrary::LiveContent live,
    SharedStore store, std::filesystem::path resources, CancellationToken token)
{
    auto read = [index = live.index, folder = live.folder, store = std::move(store),
                    resources = std::move(resources)] {
        VersionIndexes readings;
        if (index)
            readings.keep(index);
        return readStartContent(*readings.of(folder), readings, store, resources);
    };
    try {
        co_return co_await runOnContentWorker(std::move(token), std::move(read));
    } catch (const CancelledError&) {
        co_return std::nullopt;
    }
}

} // namespace

void PellowmarDelegate::showInitialDownload(std::optional<ContentLibrary::LiveContent> installed)
{
    if ((shell_.desktop && !window_) || !library_)
        return;
    QPointer<PellowmarDelegate> self(this);
    const std::filesystem::path resources = shell_.resourcesFolder;
    const std::optional<std::string> preferred = savedPerformer(*store_);
    auto download = std::make_unique<ContentDownload>(ContentDownload::forLibrary(library_, preferred, castCheck()),
        [self](ContentLibrary::LiveContent live) {
            if (self)
                self->finishInitialDownload(std::move(live));
        });
    download->setUpdateRequired([self] {
        if (self && self->updater_)
            self->updater_->checkForUpdates();
    });
    if (installed) {
        download->setCannotMend([self, installed = *installed, preferred](std::exception_ptr failure) {
            if (self)
                self->startOnInstalledContent(installed, preferred, std::move(failure));
        });
    }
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
    std::optional<StartContent> content
        = co_await readStartContentOnWorker(live, *store_, shell_.resourcesFolder, std::move(token));
    if (!content || !self)
        co_return;
    try {
        startModel(live.folder, true, std::move(*content));
    } catch (...) {
        showStartFailure(std::current_exception());
    }
}

void PellowmarDelegate::startOnInstalledContent(ContentLibrary::LiveContent installed,
    std::optional<std::string> refused, std::exception_ptr failure)
{
    // As after a finished download, the screen's attempt is still on the
    // stack.
    if (initialDownload_)
        initialDownload_.release()->deleteLater();
    FlowTask::start([this, installed = std::move(installed), refused = std::move(refused),
                        failure = std::move(failure)](CancellationToken token) {
        return startModelOnInstalled(installed, refused, failure, std::move(token));
    });
}

QCoro::Task<> PellowmarDelegate::startModelOnInstalled(ContentLibrary::LiveContent installed,
    std::optional<std::string> refused, std::exception_ptr failure, CancellationToken token)
{
    QPointer<PellowmarDelegate> self(this);
    markStartPhase("installed content reading");
    std::optional<StartContent> content
        = co_await readStartContentOnWorker(installed, *store_, shell_.resourcesFolder, std::move(token));
    if (!content || !self)
        co_return;
    // The launch's own start on the version launch housekeeping left live;
    // its download has just run, so no background update follows.
    co_await startModelOrDownload(installed.folder, installed.changed, std::move(*content));
    if (self && self->model_ && refused)
        self->model_->showRefusedPerformer(*refused, failure);
}

} // namespace pellowmar
