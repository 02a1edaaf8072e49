#include "flow-ui/quick/content-download.h"

#include "base/async-cancellation.h"
#include "base/async-worker.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content/version-index.h"
#include "model/error-description.h"

#include <QCoreApplication>

#include <exception>
#include <utility>

namespace pellowmar {

namespace {

// The index files of the version a sync installed, as it read them, from the
// sync to the housekeeping after it. Main thread only.
using SyncedIndex = std::shared_ptr<std::shared_ptr<const VersionIndex>>;

// A free coroutine holding its inputs by value: the screen, and the callable
// that started it, may go while it runs.
QCoro::Task<> syncInGate(std::shared_ptr<ContentLibrary> library, std::optional<std::string> preferred,
    ContentLibrary::PerformerCheck validate, ContentDownload::Progress progress, CancellationToken token,
    SyncedIndex synced)
{
    co_await library->transfers().enter();
    ContentTransfers::Hold hold(library->transfers());
    token.throwIfCancelled();
    // The first download also keeps the performer of the published desktop,
    // so that the widgets can be drawn again.
    const std::optional<ContentLibrary::SyncedVersion> version = co_await library->syncVersion(
        std::move(preferred), true, std::move(validate), std::move(progress), std::move(token));
    *synced = version ? version->index : nullptr;
}

// Housekeeping reads the live version's index files, which may take
// seconds: on a content worker, with a reader of the same store; the version
// the sync installed it reads no more.
QCoro::Task<std::optional<ContentLibrary::LiveContent>> housekeepingOnWorker(SharedStore store,
    std::shared_ptr<const VersionIndex> synced, CancellationToken token)
{
    auto work = [store = std::move(store), synced = std::move(synced)] {
        VersionIndexes readings;
        if (synced)
            readings.keep(synced);
        return ContentLibrary(store).launchHousekeeping(&readings);
    };
    co_return co_await runOnContentWorker(std::move(token), std::move(work));
}

} // namespace

ContentDownload::Steps ContentDownload::forLibrary(std::shared_ptr<ContentLibrary> library,
    std::optional<std::string> preferred, ContentLibrary::PerformerCheck validate)
{
    Steps steps;
    const auto synced = std::make_shared<std::shared_ptr<const VersionIndex>>();
    steps.sync = [library, preferred, validate, synced](Progress progress, CancellationToken token) {
        return syncInGate(library, preferred, validate, std::move(progress), std::move(token), synced);
    };
    steps.housekeeping = [store = library->store(), synced](CancellationToken token) {
        return housekeepingOnWorker(store, std::exchange(*synced, nullptr), std::move(token));
    };
    return steps;
}

ContentDownload::ContentDownload(Steps steps, std::function<void(ContentLibrary::LiveContent)> finished,
    QObject* parent)
    : QObject(parent)
    , steps_(std::move(steps))
    , finished_(std::move(finished))
{
}

void ContentDownload::setUpdateRequired(std::function<void()> updateRequired)
{
    updateRequired_ = std::move(updateRequired);
}

void ContentDownload::setCannotMend(std::function<void(std::exception_ptr failure)> cannotMend)
{
    cannotMend_ = std::move(cannotMend);
}

void ContentDownload::begin()
{
    showDownloading(0);
    task_ = FlowTask::start([this](CancellationToken token) { return start(std::move(token)); });
}

void ContentDownload::report(double fraction)
{
    post(this, fraction);
}

void ContentDownload::post(QPointer<ContentDownload> download, double fraction)
{
    // Hops to the main thread through the application object, which outlives
    // every screen; the screen itself is only looked at there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [download, fraction] {
            if (download && !download->failed_)
                download->showDownloading(fraction);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ContentDownload::start(CancellationToken token)
{
    QPointer<ContentDownload> self(this);
    // The attempt runs its own copy of the steps: the screen may go while one
    // runs, and a step that is a coroutine lambda keeps its captures in the
    // callable, not in its frame.
    const Steps steps = steps_;
    // The sync reports on its own threads, and the screen may go meanwhile.
    const Progress progress = [self](double fraction) { post(self, fraction); };
    std::optional<ContentLibrary::LiveContent> live;
    QString failure;
    std::exception_ptr failed;
    bool refused = false;
    bool synced = false;
    try {
        co_await steps.sync(progress, token);
        if (!self)
            co_return;
        synced = true;
        token.throwIfCancelled();
        live = co_await steps.housekeeping(token);
        if (!self)
            co_return;
        if (!live)
            throw ContentError::damaged();
    } catch (const CancelledError&) {
        // A stopped attempt is no failure to explain: the screen's title says
        // the download did not happen, and "重试" starts it again.
    } catch (const std::exception& error) {
        failed = std::current_exception();
        if (const auto* content = dynamic_cast<const ContentError*>(&error))
            refused = content->kind() == ContentError::Kind::refused;
        failure = QString::fromStdString(errorDescription(error, UILanguage::current(), "downloading the content"));
    }
    if (!self)
        co_return;
    if (live) {
        if (finished_)
            finished_(std::move(*live));
        co_return;
    }
    if (cannotMend_ && !synced && retryCannotMend(failed)) {
        // The sync could not bring the content: the app takes over from
        // here; the screen, which it replaces, offers no retry meanwhile.
        if (refused && updateRequired_)
            updateRequired_();
        if (!self)
            co_return;
        const auto cannotMend = cannotMend_;
        cannotMend(failed);
        co_return;
    }
    fail(failure);
    if (refused && updateRequired_)
        updateRequired_();
}

void ContentDownload::showDownloading(double fraction)
{
    if (!failed_ && fraction_ == fraction && message_.isEmpty())
        return;
    failed_ = false;
    fraction_ = fraction;
    message_.clear();
    emit phaseChanged();
}

void ContentDownload::fail(QString message)
{
    failed_ = true;
    message_ = std::move(message);
    emit phaseChanged();
}

} // namespace pellowmar
