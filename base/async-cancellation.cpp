/*
 * Shares one state between a source and its tokens: an atomic flag, and callbacks kept under a
 * mutex by rising id. Tokens read the flag and register callbacks; registrations hold the state
 * weakly and drop their callback when reset; cancel sets the flag once, takes the callbacks out
 * under the lock and runs them after it.
 */
#include "base/async-cancellation.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace pellowmar {

namespace detail {
struct CancellationState {
    std::atomic<bool> cancelled { false };
    std::mutex mutex;
    // Ids start at 1, so id 0 marks an empty registration and erasing it removes nothing.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};
} // namespace detail

const char* CancelledError::what() const noexcept
{
    return "cancelled";
}

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
    : state_(std::move(state))
    , id_(id)
{
}

CancellationRegistration::~CancellationRegistration()
{
    reset();
}

// The moved-from registration is left with no state and id 0, so its destructor erases nothing.
CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_))
    , id_(std::exchange(other.id_, 0))
{
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationRegistration::reset()
{
    // Once the source and every token are gone the lock fails and there is nothing left to erase.
    if (auto state = state_.lock()) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(id_);
    }
    state_.reset();
    id_ = 0;
}

CancellationToken::CancellationToken(std::shared_ptr<detail::CancellationState> state)
    : state_(std::move(state))
{
}

bool CancellationToken::isCancelled() const
{
    return state_ && state_->cancelled.load(std::memory_order_acquire);
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const
{
    // A default token has no state and never cancels, so the callback is dropped without running.
    if (!state_)
        return {};
    {
        std::lock_guard lock(state_->mutex);
        // Checked under the lock that cancel() takes before it collects the
        // callbacks, so a callback is either collected or run here, never lost.
        if (!state_->cancelled.load(std::memory_order_acquire)) {
            const std::uint64_t id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(state_, id);
        }
    }
    callback();
    return {};
}

CancellationSource::CancellationSource()
    : state_(std::make_shared<detail::CancellationState>())
{
}

CancellationToken CancellationSource::token() const
{
    return CancellationToken(state_);
}

bool CancellationSource::isCancelled() const
{
    return state_->cancelled.load(std::memory_order_acquire);
}

void CancellationSource::cancel()
{
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        // exchange returns the old flag: a second cancel finds true and returns before touching
        // the callbacks.
        if (state_->cancelled.exchange(true, std::memory_order_acq_rel))
            return;
        for (auto& [id, callback] : state_->callbacks)
            callbacks.push_back(std::move(callback));
        state_->callbacks.clear();
    }
    // Outside the lock, so that a callback may register or unregister freely.
    for (auto& callback : callbacks)
        callback();
}

} // namespace pellowmar
