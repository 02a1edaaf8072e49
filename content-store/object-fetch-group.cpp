// A list of manifest files brought into a staging folder by one queue that
// feeds a bounded number of transfers.
#include "base/async-wakeup.h"
#include "content-store/content-library.h"
#include "content-store/content-error.h"
#include "content-store/content-network-thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>

namespace pellowmar {

// The queue and what its transfers report back. The lanes take entries on
// the network thread; files end on the writers' workers.
struct ContentLibrary::FetchQueue {
    std::vector<ContentManifest::File> entries;
    ContentLibrary::LocalFileIndex localFiles;
    double total = 0;
    ContentNetworkThread::Report report;
    // The transfers' own source: the first failure cancels the others, and
    // so does a cancellation of the caller.
    CancellationSource children;

    std::mutex mutex; // guards what follows
    std::size_t next = 0;
    std::int64_t done = 0;
    std::exception_ptr failure;
    int open = 0; // lanes still running and files not ended yet
    std::optional<Wakeup::Notifier> allEnded;

    // The next entry to bring, none once the list is through or the group
    // is failing.
    std::optional<std::size_t> take()
    {
        std::lock_guard lock(mutex);
        if (failure || children.isCancelled() || next >= entries.size())
            return std::nullopt;
        ++open;
        return next++;
    }

    // A file is in its place (no failure) or failed: progress, or the first
    // failure that cancels the rest. No progress is reported after a failure.
    void fileEnded(std::int64_t size, std::exception_ptr error)
    {
        if (error) {
            fail(error);
        } else {
            std::lock_guard lock(mutex);
            if (!failure) {
                done += size;
                if (report)
                    report(total > 0 ? std::min(double(done) / total, 1.0) : 1.0);
            }
        }
        release();
    }

    // The first failure is kept and cancels the transfers still running.
    void fail(std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex);
            if (failure)
                return;
            failure = error;
        }
        children.cancel();
    }

    void release()
    {
        std::lock_guard lock(mutex);
        if (--open == 0 && allEnded)
            (*allEnded)();
    }
};

QCoro::Task<> ContentLibrary::runLane(std::string version, std::filesystem::path staging,
    std::shared_ptr<FetchQueue> state)
{
    while (const std::optional<std::size_t> index = state->take()) {
        const ContentManifest::File& file = state->entries[*index];
        std::optional<std::filesystem::path> localCopy;
        if (const auto found = state->localFiles.find(file.sha256); found != state->localFiles.end())
            localCopy = found->second;
        FileEnded ended = [state, size = file.size](std::exception_ptr error) { state->fileEnded(size, error); };
        try {
            co_await transferObject(file, version, staging, std::move(localCopy), state->children.token(),
                std::move(ended));
        } catch (...) {
            // Known before the file has ended: no lane takes another entry.
            state->fail(std::current_exception());
        }
    }
    state->release();
}

QCoro::Task<> ContentLibrary::fetchObjects(std::vector<ContentManifest::File> entries, std::string version,
    std::filesystem::path staging, LocalFileIndex localFiles, std::int64_t done, double total, Progress progress,
    CancellationToken token)
{
    ContentNetworkThread::Job job = [=, this](CancellationToken jobToken, ContentNetworkThread::Report report) {
        return fetchGroup(entries, version, staging, localFiles, done, total, std::move(report), std::move(jobToken));
    };
    co_await network().run(std::move(job), std::move(token), std::move(progress));
}

QCoro::Task<> ContentLibrary::fetchObject(ContentManifest::File file, std::string version,
    std::filesystem::path staging, std::optional<std::filesystem::path> localCopy, CancellationToken token)
{
    LocalFileIndex local;
    if (localCopy)
        local.emplace(file.sha256, *localCopy);
    std::vector<ContentManifest::File> entries;
    entries.push_back(std::move(file));
    co_await fetchObjects(std::move(entries), std::move(version), std::move(staging), std::move(local), 0, 1, {}, std::move(token));
}

QCoro::Task<> ContentLibrary::fetchGroup(std::vector<ContentManifest::File> entries, std::string version,
    std::filesystem::path staging, LocalFileIndex localFiles, std::int64_t done, double total,
    std::function<void(double)> report, CancellationToken token)
{
    token.throwIfCancelled();
    if (entries.empty())
        co_return;
    auto state = std::make_shared<FetchQueue>();
    state->entries = std::move(entries);
    state->localFiles = std::move(localFiles);
    state->total = total;
    state->report = std::move(report);
    state->done = done;
    const CancellationRegistration forward
        = token.onCancel([children = state->children]() mutable { children.cancel(); });

    const std::size_t lanes = std::min(state->entries.size(), std::size_t(maxTransfers));
    // Each transfer keeps the least pace on its own, yet a service that sends
    // every file just inside its allowance would hold the download for the
    // allowance times the number of files. The whole list is therefore held
    // to the pace of one transfer of all its bytes.
    std::int64_t listed = 0;
    for (const ContentManifest::File& entry : state->entries)
        listed += entry.size;
    const auto deadline = std::chrono::milliseconds(std::llround(std::ceil(pace_.behindAfter(listed) * 1000)));
    Wakeup allEnded;
    {
        std::lock_guard lock(state->mutex);
        state->open = int(lanes);
        state->allEnded = allEnded.notifier();
    }
    allEnded.setTimeout(deadline);
    // Each lane's frame ends by itself; the group awaits them through `open`.
    for (std::size_t lane = 0; lane < lanes; ++lane)
        runLane(version, staging, state);
    co_await allEnded;
    if (allEnded.reason() == WakeReason::timedOut) {
        // The transfers still running are cancelled and awaited: none writes
        // into the staging folder once the group has ended.
        state->fail(std::make_exception_ptr(ContentError::timedOut()));
        Wakeup rest;
        {
            std::lock_guard lock(state->mutex);
            state->allEnded = rest.notifier();
            if (state->open == 0)
                rest.notifier()();
        }
        co_await rest;
    }

    if (state->failure)
        std::rethrow_exception(state->failure);
    token.throwIfCancelled();
}

} // namespace pellowmar
