#include "content-store/staging-file-sink.h"

#include "base/async-wakeup.h"
#include "base/file.h"
#include "base/thread-handoff.h"
#include "content-store/staging-file.h"

#include <QThreadPool>

#include <deque>
#include <mutex>
#include <optional>

namespace pellowmar {

// The pieces taken and not written yet, shared by the request and the writer.
struct StagingFileBacklog {
    std::filesystem::path destination;
    ContentManifest::File listed;
    StagingFileSink::Ended ended;
    QThreadPool* writers = nullptr;
    std::unique_ptr<StagingFile> file; // the writer's alone

    std::mutex mutex; // guards what follows
    std::deque<QByteArray> pieces;
    std::int64_t bytes = 0;
    bool writing = false; // a writer turn is under way
    bool ending = false;  // end() was called
    std::exception_ptr transferFailure;
    std::exception_ptr failure; // the file's: a write that failed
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

// Ends the file after its last piece and tells whoever waits for it.
void endFile(StagingFileBacklog& backlog, std::exception_ptr failure)
{
    if (!failure) {
        try {
            if (!backlog.file) {
                // A body of no bytes still makes its file.
                createDirectories(backlog.destination.parent_path());
                backlog.file = StagingFile::create(backlog.destination, backlog.listed);
            }
            backlog.file->commit();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure && backlog.file)
        backlog.file->discard();
    backlog.file.reset();
    backlog.ended(failure);
}

// One writer turn: writes the pieces until none is left, and ends the file
// when its owner has ended the sink; the first failure drops the rest.
void writeBacklog(const std::shared_ptr<StagingFileBacklog>& backlog)
{
    for (;;) {
        QByteArray piece;
        {
            std::unique_lock lock(backlog->mutex);
            if (backlog->pieces.empty() || backlog->failure) {
                backlog->pieces.clear();
                backlog->bytes = 0;
                backlog->writing = false;
                backlog->wakeWaiter();
                if (!backlog->ending)
                    return;
                const std::exception_ptr failure = backlog->transferFailure ? backlog->transferFailure : backlog->failure;
                lock.unlock();
                endFile(*backlog, failure);
                return;
            }
            piece = std::move(backlog->pieces.front());
            backlog->pieces.pop_front();
        }
        std::exception_ptr failure;
        try {
            if (!backlog->file) {
                createDirectories(backlog->destination.parent_path());
                backlog->file = StagingFile::create(backlog->destination, backlog->listed);
            }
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

// With the mutex held: starts a writer turn unless one is under way.
void startWriter(const std::shared_ptr<StagingFileBacklog>& backlog)
{
    if (backlog->writing)
        return;
    backlog->writing = true;
    backlog->writers->start(HandedOff([backlog] { writeBacklog(backlog); }));
}

} // namespace

StagingFileSink::StagingFileSink(std::filesystem::path destination, ContentManifest::File listed,
    QThreadPool& writers, Ended ended)
    : backlog_(std::make_shared<StagingFileBacklog>())
{
    backlog_->writers = &writers;
    backlog_->destination = std::move(destination);
    backlog_->listed = std::move(listed);
    backlog_->ended = std::move(ended);
}

StagingFileSink::~StagingFileSink()
{
    end(std::make_exception_ptr(CancelledError()));
}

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
        startWriter(backlog_);
    }
    // Waits only while the disk is behind.
    for (;;) {
        Wakeup wake;
        {
            std::lock_guard lock(backlog_->mutex);
            if (backlog_->failure)
                std::rethrow_exception(backlog_->failure);
            if (backlog_->bytes <= backlogLimit)
                co_return;
            backlog_->waiter = wake.notifier();
        }
        co_await wake;
    }
}

void StagingFileSink::end(std::exception_ptr failure)
{
    std::lock_guard lock(backlog_->mutex);
    if (backlog_->ending)
        return;
    backlog_->ending = true;
    backlog_->transferFailure = failure;
    // The writer's last turn ends the file; start one when none is under way.
    startWriter(backlog_);
}

} // namespace pellowmar
