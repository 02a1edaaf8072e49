#include "content/decode-memory-gate.h"

#include "base/work-cancellation.h"
#include "content/content-file-limits.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>

namespace pellowmar {

// Shared with the passes and with the cancellation callbacks of waiters,
// either of which may outlive the gate.
struct DecodeMemoryGate::Pass::State {
    explicit State(std::int64_t capacity)
        : capacity(capacity)
    {
    }

    const std::int64_t capacity;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::int64_t held = 0;
    // The waiters in the order they came.
    std::list<std::uint64_t> queue;
    std::uint64_t nextWaiter = 0;
};

DecodeMemoryGate::DecodeMemoryGate(std::int64_t capacity)
    : state_(std::make_shared<Pass::State>(std::max<std::int64_t>(capacity, 1)))
{
}

DecodeMemoryGate::~DecodeMemoryGate() = default;

DecodeMemoryGate::Pass::Pass(std::shared_ptr<State> state, std::int64_t bytes)
    : state_(std::move(state))
    , bytes_(bytes)
{
}

DecodeMemoryGate::Pass::Pass(Pass&& other) noexcept
    : state_(std::move(other.state_))
    , bytes_(other.bytes_)
{
}

DecodeMemoryGate::Pass::~Pass()
{
    if (!state_)
        return;
    {
        const std::lock_guard guard(state_->lock);
        state_->held -= bytes_;
    }
    state_->changed.notify_all();
}

DecodeMemoryGate::Pass DecodeMemoryGate::enter(std::int64_t bytes)
{
    const std::shared_ptr<Pass::State> state = state_;
    bytes = std::clamp<std::int64_t>(bytes, 0, state->capacity);
    // Registered before the lock is taken: a token cancelled already runs
    // the callback at once, on this thread.
    const CancellationRegistration registration = currentWorkToken().onCancel([state] {
        { const std::lock_guard guard(state->lock); }
        state->changed.notify_all();
    });
    std::unique_lock guard(state->lock);
    const auto me = state->queue.insert(state->queue.end(), state->nextWaiter++);
    for (;;) {
        if (workCancelled()) {
            state->queue.erase(me);
            guard.unlock();
            // The one behind may be first now.
            state->changed.notify_all();
            throw CancelledError();
        }
        if (me == state->queue.begin() && state->held + bytes <= state->capacity)
            break;
        // The end of all work (cancelAllWork) tells no one: it is seen here
        // within the period.
        state->changed.wait_for(guard, std::chrono::milliseconds(100));
    }
    state->queue.erase(me);
    state->held += bytes;
    guard.unlock();
    // The one behind may fit beside this one.
    state->changed.notify_all();
    return Pass(state, bytes);
}

std::int64_t DecodeMemoryGate::capacity() const
{
    return state_->capacity;
}

std::size_t DecodeMemoryGate::waiting() const
{
    const std::lock_guard guard(state_->lock);
    return state_->queue.size();
}

DecodeMemoryGate& wholePictureDecodes()
{
    // Never destroyed: a content worker may still decode while the process
    // ends.
    static DecodeMemoryGate* const gate = new DecodeMemoryGate(2 * maxPictureCoefficientBytes);
    return *gate;
}

} // namespace pellowmar
