#pragma once
#include <QCoro/QCoroTask>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace pellowmar {

// The gate that lets one content operation (a download, an install, a prune, a
// clearing of local data, the preparation for an app update) run at a time.
// Callers wait first in, first out; leaving hands the gate straight to the
// oldest waiter, so nobody who arrives meanwhile can overtake it.
//
// Every enter is matched by exactly one leave, on the success path and on every
// failure path: a holder that never leaves blocks content work for the rest of
// the process, and a second leave would let two operations in. `Hold` does the
// leaving for a scope. There is no time limit and no cancellation: a waiter whose
// flow was cancelled keeps its place and notices the cancellation once it holds
// the gate.
class ContentTransfers {
public:
    ContentTransfers() = default;
    ContentTransfers(const ContentTransfers&) = delete;
    ContentTransfers& operator=(const ContentTransfers&) = delete;

    // For coroutines (the main thread, or any thread running an event loop):
    // finishes once the caller holds the gate; the caller goes on on its own
    // thread.
    QCoro::Task<> enter();
    // For work on a worker thread, which has no event loop: blocks until the
    // caller holds the gate. Never on the main thread, whose event loop the
    // holder may need in order to finish.
    void enterBlocking();
    // Releases the gate, or hands it to the oldest waiter. Any thread.
    void leave();

    // Whether an operation holds the gate, and how many wait behind it; for
    // diagnostics only, as both may change at once.
    bool isHeld() const;
    std::size_t waitingCount() const;

    // Leaves the gate on scope exit; made right after entering.
    class Hold {
    public:
        explicit Hold(ContentTransfers& gate)
            : gate_(&gate)
        {
        }
        ~Hold()
        {
            if (gate_)
                gate_->leave();
        }
        Hold(Hold&& other) noexcept
            : gate_(std::exchange(other.gate_, nullptr))
        {
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;

    private:
        ContentTransfers* gate_;
    };

private:
    // Admits one waiter; false when the waiter is gone (its coroutine frame was
    // destroyed), so that the gate goes to the next one instead.
    using Admission = std::function<bool()>;

    mutable std::mutex mutex_;
    bool active_ = false;
    std::deque<Admission> waiting_;
};

} // namespace pellowmar
