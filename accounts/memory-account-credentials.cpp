/*
 * Provides an in-memory credential map for tests, guarded by one mutex, with switches that hold
 * calls or refuse them per key or entirely. Each read and write first waits out any hold, then
 * checks refuseAll before the per-key refusals. So a blanket refusal reports its chosen problem,
 * while a per-key refusal always reports locked.
 */
#include "accounts/memory-account-credentials.h"

namespace pellowmar {

void MemoryAccountCredentials::waitUntilReleased(std::unique_lock<std::mutex>& lock, const CancellationToken& stop)
{
    // Counted only while waiting, so a test can poll held() to learn that a call is parked behind
    // the hold.
    ++held_;
    // A cancellation is noticed within a few milliseconds, as a real store's
    // wait would.
    while (hold_ && !stop.isCancelled())
        released_.wait_for(lock, std::chrono::milliseconds(10));
    --held_;
    // Still held after the loop means stop ended the wait; the call throws before touching items,
    // so nothing changes.
    if (hold_)
        throw CancelledError();
}

std::optional<Bytes> MemoryAccountCredentials::data(const std::string& key, const CancellationToken& stop)
{
    std::unique_lock lock(mutex_);
    waitUntilReleased(lock, stop);
    if (refuseAll_)
        throw AccountFailure::keychain(problem_);
    if (refusedReads_.contains(key))
        throw AccountFailure::keychain(KeychainProblem::locked);
    const auto it = items_.find(key);
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

void MemoryAccountCredentials::hold(bool hold)
{
    const std::lock_guard lock(mutex_);
    // notify_all wakes every waiter at once on release rather than after its ten-millisecond
    // timeout.
    hold_ = hold;
    released_.notify_all();
}

int MemoryAccountCredentials::held() const
{
    const std::lock_guard lock(mutex_);
    return held_;
}

void MemoryAccountCredentials::set(
    const std::optional<Bytes>& bytes, const std::string& key, const CancellationToken& stop)
{
    std::unique_lock lock(mutex_);
    waitUntilReleased(lock, stop);
    if (refuseAll_)
        throw AccountFailure::keychain(problem_);
    if (refusedWrites_.contains(key))
        throw AccountFailure::keychain(KeychainProblem::locked);
    if (bytes)
        items_[key] = *bytes;
    else
        items_.erase(key);
}

std::optional<std::string> MemoryAccountCredentials::text(const std::string& key) const
{
    const std::lock_guard lock(mutex_);
    const auto it = items_.find(key);
    if (it == items_.end())
        return std::nullopt;
    // The stored bytes are copied into a string one for one.
    return std::string(it->second.begin(), it->second.end());
}

void MemoryAccountCredentials::refuseReads(const std::string& key, bool refuse)
{
    const std::lock_guard lock(mutex_);
    if (refuse)
        refusedReads_.insert(key);
    else
        refusedReads_.erase(key);
}

void MemoryAccountCredentials::refuseWrites(const std::string& key, bool refuse)
{
    const std::lock_guard lock(mutex_);
    if (refuse)
        refusedWrites_.insert(key);
    else
        refusedWrites_.erase(key);
}

} // namespace pellowmar
