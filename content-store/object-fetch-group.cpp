// A list of manifest files brought into a staging folder with a bounded number
// of transfers in flight.
#include "base/async-wakeup.h"
#include "content-store/content-library.h"

#include <algorithm>
#include <deque>
#include <exception>

namespace pellowmar {

namespace {

// What the children of one group report back. Children and the group body
// run on one thread, so nothing here needs a lock.
struct GroupState {
    std::deque<std::size_t> finished;     // children that ended, in order
    std::optional<Wakeup::Notifier> wake; // the group body's current wait
};

struct ChildResult {
    std::exception_ptr error;
};

QCoro::Task<> runChild(ContentLibrary* library, ContentManifest::File file, std::string version,
    std::filesystem::path staging, std::optional<std::filesystem::path> localCopy, CancellationToken token,
    std::size_t slot, std::shared_ptr<GroupState> state, std::shared_ptr<ChildResult> result)
{
    try {
        co_await library->fetchObject(std::move(file), std::move(version), std::move(staging), std::move(localCopy),
            std::move(token));
    } catch (...) {
        result->error = std::current_exception();
    }
    state->finished.push_back(slot);
    if (state->wake)
        (*state->wake)();
}

} // namespace

QCoro::Task<> ContentLibrary::fetchObjects(std::vector<ContentManifest::File> entries, std::string version,
    std::filesystem::path staging, LocalFileIndex localFiles, std::int64_t done, double total, Progress progress,
    CancellationToken token)
{
    token.throwIfCancelled();
    // The children's own source: the first failure cancels the others, and so
    // does a cancellation of the caller.
    CancellationSource children;
    const CancellationRegistration forward = token.onCancel([children] () mutable { children.cancel(); });

    auto state = std::make_shared<GroupState>();
    struct Child {
        QCoro::Task<> task;
        std::shared_ptr<ChildResult> result;
        std::int64_t size = 0;
    };
    std::vector<Child> running(entries.size());
    std::size_t next = 0;
    std::size_t inFlight = 0;
    std::exception_ptr failure;

    const auto start = [&](std::size_t index) {
        const ContentManifest::File& file = entries[index];
        std::optional<std::filesystem::path> localCopy;
        if (const auto found = localFiles.find(file.sha256); found != localFiles.end())
            localCopy = found->second;
        auto result = std::make_shared<ChildResult>();
        running[index].result = result;
        running[index].size = file.size;
        running[index].task = runChild(this, file, version, staging, std::move(localCopy), children.token(), index, state, result);
        ++inFlight;
    };

    while (next < entries.size() && inFlight < std::size_t(maxTransfers))
        start(next++);

    while (inFlight > 0) {
        if (state->finished.empty()) {
            Wakeup childEnded;
            state->wake = childEnded.notifier();
            co_await childEnded;
            state->wake.reset();
        }
        while (!state->finished.empty()) {
            const std::size_t index = state->finished.front();
            state->finished.pop_front();
            --inFlight;
            if (failure)
                continue;
            if (running[index].result->error) {
                failure = running[index].result->error;
                children.cancel();
                continue;
            }
            done += running[index].size;
            if (progress)
                progress(total > 0 ? std::min(double(done) / total, 1.0) : 1.0);
            if (next < entries.size() && !token.isCancelled())
                start(next++);
        }
    }

    if (failure)
        std::rethrow_exception(failure);
    token.throwIfCancelled();
}

} // namespace pellowmar
