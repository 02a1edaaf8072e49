#pragma once
// Hand-offs between threads that pass through Qt's own queues (the worker
// pool, a queued call to another thread's objects). Qt orders them with locks
// of its own, which the thread sanitizer cannot see in a Qt that was not built
// with it; it would then report every capture read on the far side as a race.
// These marks tell it what Qt guarantees. Without the sanitizer they are
// nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include <utility>

namespace pellowmar {

// On the sending thread, once everything to hand over is written; `channel`
// names the queue.
inline void markHandOff([[maybe_unused]] const void* channel)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(channel));
#endif
}

// On the receiving thread, before anything handed over is read.
inline void markTakeOver([[maybe_unused]] const void* channel)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(channel));
#endif
}

// A callable handed to a Qt queue: Qt moves it into storage of its own, so
// the hand-off is marked at the end of each move, where the copy Qt keeps is
// complete, and taken over when the far thread calls it.
template <class Function>
class HandedOff {
public:
    explicit HandedOff(Function function)
        : function_(std::move(function))
    {
        markHandOff(this);
    }
    HandedOff(HandedOff&& other)
        : function_(std::move(other.function_))
    {
        markHandOff(this);
    }
    HandedOff(const HandedOff& other)
        : function_(other.function_)
    {
        markHandOff(this);
    }
    HandedOff& operator=(const HandedOff&) = delete;
    HandedOff& operator=(HandedOff&&) = delete;

    decltype(auto) operator()()
    {
        markTakeOver(this);
        return function_();
    }

private:
    Function function_;
};

} // namespace pellowmar
