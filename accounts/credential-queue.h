#pragma once
#include "accounts/account-credentials.h"
#include "base/async-cancellation.h"
#include "base/async-worker.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <type_traits>
#include <utility>

namespace pellowmar {

// The account's keychain work, off the main thread and in order. A call may
// wait minutes for the person at an unlock prompt, which the window must not;
// and the items are read, changed and written back, so one job (a sign-out, a
// retired token taken off the list) never interleaves with another. Each job
// runs on one thread of the queue's own after the jobs started before it.
//
// A job stops waiting for the keychain when its flow's token is cancelled or
// the queue's owner stops it (stopAll), so that neither a superseded flow nor
// the app's end waits on a prompt nobody answers.
class CredentialQueue {
public:
    explicit CredentialQueue(std::shared_ptr<AccountCredentials> credentials);
    // Stops every job's waits, then waits for the job that runs.
    ~CredentialQueue();

    // Runs `work(credentials, stop)` on the queue's thread; the rules of
    // runOnWorker hold (name the work before the co_await). What the work
    // throws is rethrown to the awaiting flow.
    template <class Work>
    auto run(CancellationToken cancel, Work work)
    {
        using Result = std::invoke_result_t<Work&, AccountCredentials&, const CancellationToken&>;
        auto job = [credentials = credentials_, lifetime = lifetime_.token(), cancel, work = std::move(work)](
                       const CancellationToken&) mutable -> Result {
            // Either the flow or the owner ends the job's waits.
            CancellationSource stop;
            const auto byFlow = cancel.onCancel([stop]() mutable { stop.cancel(); });
            const auto byOwner = lifetime.onCancel([stop]() mutable { stop.cancel(); });
            return work(*credentials, stop.token());
        };
        return thread_.run(std::move(cancel), std::move(job));
    }

    // Ends every job's waits, now and from now on.
    void stopAll() { lifetime_.cancel(); }

private:
    std::shared_ptr<AccountCredentials> credentials_;
    CancellationSource lifetime_;
    SerialWorker thread_;
};

} // namespace pellowmar
