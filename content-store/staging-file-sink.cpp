#include "content-store/staging-file-sink.h"

#include "base/async-wakeup.h"
#include "base/async-worker.h"
#include "content-store/staging-file.h"

#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace pellowmar {

// The pieces taken and not written yet, shared by the request and the worker
// that writes them.
struct StagingFileBacklog {
    std::shared_ptr<StagingFile> file;
    std::mutex mutex; // guards what follows
    std::deque<QByteArray> pieces;
    std::int64_t bytes = 0;
    bool writing = false; // a worker is writing the pieces
    std::exception_ptr failure;
    std::optional<Wakeup::Notifier> waiter;

    // With the mutex held.
    void wakeWaiter()
    {
        if (waiter)
            (*waiter)();
        waiter.reset();
    }
};

namespace {

// Writes the pieces until none is left; the first failure drops the rest.
void writeBacklog(const std::shared_ptr<StagingFileBacklog>& backlog)
{
    for (;;) {
        QByteArray piece;
        {
            std::lock_guard lock(backlog->mutex);
            if (backlog->pieces.empty() || backlog->failure) {
                backlog->pieces.clear();
                backlog->bytes = 0;
                backlog->writing = false;
                backlog->wakeWaiter();
                return;
            }
            piece = std::move(backlog->pieces.front());
            backlog->pieces.pop_front();
        }
        std::exception_ptr failure;
        try {
            backlog->file->write(std::string_view(piece.constData(), std::size_t(piece.size())));
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(backlog->mutex);
        backlog->bytes -= piece.size();
        if (failure)
            backlog->failure = failure;
        if (failure || backlog->bytes <= StagingFileSink::backlogLimit)
            backlog->wakeWaiter();
    }
}

// Waits until `settled` holds for the backlog, then throws its failure.
template <class Settled>
QCoro::Task<> settle(std::shared_ptr<StagingFileBacklog> backlog, Settled settled)
{
    for (;;) {
        Wakeup wake;
        {
            std::lock_guard lock(backlog->mutex);
            if (backlog->failure)
                std::rethrow_exception(backlog->failure);
            if (settled(*backlog))
                co_return;
            backlog->waiter = wake.notifier();
        }
        co_await wake;
    }
}

} // namespace

StagingFileSink::StagingFileSink(std::shared_ptr<StagingFile> file)
    : backlog_(std::make_shared<StagingFileBacklog>())
{
    backlog_->file = std::move(file);
}

StagingFileSink::~StagingFileSink() = default;

std::int64_t StagingFileSink::limit() const
{
    return backlog_->file->listed().size;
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
        if (!backlog_->writing) {
            backlog_->writing = true;
            detail::startOnWorker([backlog = backlog_] { writeBacklog(backlog); });
        }
    }
    co_await settle(backlog_, [](const StagingFileBacklog& b) { return b.bytes <= backlogLimit; });
}

QCoro::Task<> StagingFileSink::flush()
{
    co_await settle(backlog_, [](const StagingFileBacklog& b) { return !b.writing; });
}

} // namespace pellowmar
