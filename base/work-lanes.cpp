/*
 * Runs numbered pieces on the calling thread plus extra threads, all taking the next index from
 * one shared counter. Each thread works inside a scope of the caller's cancellation token.
 */
#include "base/work-lanes.h"

#include "base/work-cancellation.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pellowmar {

void runInLanes(std::size_t count, std::size_t lanes, const std::function<void(std::size_t)>& piece)
{
    const CancellationToken token = currentWorkToken();
    std::atomic<std::size_t> next {0};
    std::atomic<bool> failed {false};
    std::mutex lock;
    std::exception_ptr failure;
    const auto lane = [&] {
        const WorkCancellationScope scope(token);
        // The boundary of a thread of its own: what a piece throws is
        // handed to the caller.
        try {
            for (std::size_t i = next++; i < count && !failed; i = next++)
                piece(i);
        } catch (...) {
            const std::lock_guard guard(lock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> others;
    // One lane fewer than asked is started, since the calling thread runs the last one. A failed
    // thread start just leaves fewer lanes, and with zero lanes or zero pieces none is started.
    for (std::size_t i = 1; i < std::min(lanes, count); ++i) {
        try {
            others.emplace_back(lane);
        } catch (const std::system_error&) {
            break;
        }
    }
    lane();
    // Joining before the return is needed, because the lanes use this function's locals by
    // reference.
    for (std::thread& other : others)
        other.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pellowmar
