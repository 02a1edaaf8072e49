// A list of manifest files brought into a staging folder by a few transfers
// that each take the next file as soon as they are done with one: one queue,
// at most `maxTransfers` transfers, none waiting for another.
#include "base/async-wakeup.h"
#include "content-store/content-library.h"

#include <algorithm>
#include <exception>

namespace pellowmar {

namespace {

// What the transfers of one group share. They run on the network thread, and
// the caller looks at it only once they have all ended, so nothing here needs
// a lock.
struct FetchQueue {
    std::vector<ContentManifest::File> entries;
    std::string version;
    std::filesystem::path staging;
    ContentLibrary::LocalFileIndex localFiles;
    std::int64_t done = 0;
    double total = 0;
    ContentLibrary::Progress progress;

    std::size_t next = 0; // the next entry to take
    // The transfers' own source: the first failure cancels the others, and
    // so does a cancellation of the caller.
    CancellationSource cancellation;
    std::exception_ptr failure;
    int running = 0;
    std::optional<Wakeup::Notifier> allEnded; // the group body's wait

    const ContentManifest::File* take()
    {
        if (failure || cancellation.token().isCancelled() || next == entries.size())
            return nullptr;
        return &entries[next++];
    }

    std::optional<std::filesystem::path> localCopy(const ContentManifest::File& file) const
    {
        if (const auto found = localFiles.find(file.sha256); found != localFiles.end())
            return found->second;
        return std::nullopt;
    }
};

// One transfer: files from the queue, one after the other, until none is
// left or one failed.
QCoro::Task<> runTransfer(ContentLibrary* library, std::shared_ptr<FetchQueue> queue)
{
    while (const ContentManifest::File* file = queue->take()) {
        try {
            co_await library->fetchObject(*file, queue->version, queue->staging, queue->localCopy(*file),
                queue->cancellation.token());
        } catch (...) {
            if (!queue->failure)
                queue->failure = std::current_exception();
            queue->cancellation.cancel();
            break;
        }
        if (queue->failure)
            break;
        queue->done += file->size;
        if (queue->progress)
            queue->progress(queue->total > 0 ? std::min(double(queue->done) / queue->total, 1.0) : 1.0);
    }
    if (--queue->running == 0 && queue->allEnded)
        (*queue->allEnded)();
}

// The transfers of the group, on the network thread, until all have ended.
QCoro::Task<> runGroup(ContentLibrary* library, std::shared_ptr<FetchQueue> queue)
{
    const int transfers = int(std::min<std::size_t>(queue->entries.size(), std::size_t(ContentLibrary::maxTransfers)));
    std::vector<QCoro::Task<>> running;
    queue->running = transfers;
    for (int i = 0; i < transfers; ++i)
        running.push_back(runTransfer(library, queue));
    while (queue->running > 0) {
        Wakeup ended;
        queue->allEnded = ended.notifier();
        co_await ended;
        queue->allEnded.reset();
    }
}

} // namespace

QCoro::Task<> ContentLibrary::fetchObjects(std::vector<ContentManifest::File> entries, std::string version,
    std::filesystem::path staging, LocalFileIndex localFiles, std::int64_t done, double total, Progress progress,
    CancellationToken token)
{
    token.throwIfCancelled();
    auto queue = std::make_shared<FetchQueue>();
    queue->entries = std::move(entries);
    queue->version = std::move(version);
    queue->staging = std::move(staging);
    queue->localFiles = std::move(localFiles);
    queue->done = done;
    queue->total = total;
    queue->progress = std::move(progress);
    const CancellationRegistration forward
        = token.onCancel([cancellation = queue->cancellation]() mutable { cancellation.cancel(); });

    std::function<QCoro::Task<>()> group = [this, queue] { return runGroup(this, queue); };
    co_await onNetworkThread(std::move(group));

    if (queue->failure)
        std::rethrow_exception(queue->failure);
    token.throwIfCancelled();
}

} // namespace pellowmar
