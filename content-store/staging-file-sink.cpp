#include "content-store/staging-file-sink.h"

#include "base/async-wakeup.h"
#include "base/async-worker.h"
#include "base/file.h"
#include "content-store/staging-file.h"

#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace pellowmar {

// The pieces taken and not written yet, shared by the request and the worker
// that writes them.
struct StagingFileBacklog {
    std::filesystem::path destination;
    ContentManifest::File listed;
    std::unique_ptr<StagingFile> file; // the worker's alone; made by the first write

    std::mutex mutex; // guards what follows
    std::deque<QByteArray> pieces;
    std::int64_t bytes = 0;
    bool writing = false;        // a worker is writing the pieces
    std::optional<bool> ending;  // finish() was called: keep the file or not
    bool ended = false;
    std::exception_ptr failure;
    std::optional<Wakeup::Notifier> waiter;

    // With the mutex held.
    void wakeWaiter()
    {
        if (waiter)
            (*waiter)();
        waiter.reset();
    }

    // With the mutex held: makes sure a worker writes what is queued.
    void startWriter(const std::shared_ptr<StagingFileBacklog>& self);

    // The worker's file, made on first use. Worker only.
    StagingFile& open()
    {
        if (!file) {
            createDirectories(destination.parent_path());
            file = StagingFile::create(destination, listed);
        }
        return *file;
    }

    // Commits or discards the file. Worker only.
    void end(bool keep)
    {
        if (keep)
            open().commit();
        else if (file)
            file->discard();
    }
};

namespace {

// Writes the pieces until none is left, then ends the file when asked to; the
// first failure drops the rest and removes the file.
void writeBacklog(const std::shared_ptr<StagingFileBacklog>& backlog)
{
    for (;;) {
        QByteArray piece;
        std::optional<bool> ending;
        {
            std::lock_guard lock(backlog->mutex);
            if (backlog->failure) {
                backlog->pieces.clear();
                backlog->bytes = 0;
            }
            if (!backlog->pieces.empty()) {
                piece = std::move(backlog->pieces.front());
                backlog->pieces.pop_front();
            } else if (backlog->ending && !backlog->ended) {
                ending = backlog->failure ? false : *backlog->ending;
            } else {
                backlog->writing = false;
                backlog->wakeWaiter();
                return;
            }
        }
        std::exception_ptr failure;
        try {
            if (ending)
                backlog->end(*ending);
            else
                backlog->open().write(std::string_view(piece.constData(), std::size_t(piece.size())));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && backlog->file)
            backlog->file->discard();
        std::lock_guard lock(backlog->mutex);
        backlog->bytes -= piece.size();
        if (failure && !backlog->failure)
            backlog->failure = failure;
        if (ending)
            backlog->ended = true;
        if (failure || ending || backlog->bytes <= StagingFileSink::backlogLimit)
            backlog->wakeWaiter();
    }
}

// Waits until `settled` holds for the backlog or a write failed; throws the
// failure when `rethrow` holds for the backlog.
template <class Settled>
QCoro::Task<> settle(std::shared_ptr<StagingFileBacklog> backlog, Settled settled)
{
    for (;;) {
        Wakeup wake;
        {
            std::lock_guard lock(backlog->mutex);
            if (settled(*backlog)) {
                if (backlog->failure)
                    std::rethrow_exception(backlog->failure);
                co_return;
            }
            backlog->waiter = wake.notifier();
        }
        co_await wake;
    }
}

} // namespace

void StagingFileBacklog::startWriter(const std::shared_ptr<StagingFileBacklog>& self)
{
    if (writing)
        return;
    writing = true;
    detail::startOnWorker([self] { writeBacklog(self); });
}

StagingFileSink::StagingFileSink(std::filesystem::path destination, ContentManifest::File listed)
    : backlog_(std::make_shared<StagingFileBacklog>())
{
    backlog_->destination = std::move(destination);
    backlog_->listed = std::move(listed);
}

StagingFileSink::~StagingFileSink() = default;

std::int64_t StagingFileSink::limit() const
{
    return backlog_->listed.size;
}

ContentError StagingFileSink::overLimit() const
{
    return ContentError::damaged();
}

QCoro::Task<> StagingFileSink::take(QByteArray piece)
{
    {
        std::lock_guard lock(backlog_->mutex);
        if (backlog_->failure)
            std::rethrow_exception(backlog_->failure);
        backlog_->bytes += piece.size();
        backlog_->pieces.push_back(std::move(piece));
        backlog_->startWriter(backlog_);
    }
    co_await settle(backlog_, [](const StagingFileBacklog& b) { return b.failure || b.bytes <= backlogLimit; });
}

QCoro::Task<> StagingFileSink::finish(bool keep)
{
    {
        std::lock_guard lock(backlog_->mutex);
        backlog_->ending = keep;
        backlog_->startWriter(backlog_);
    }
    co_await settle(backlog_, [](const StagingFileBacklog& b) { return b.ended; });
}

} // namespace pellowmar
