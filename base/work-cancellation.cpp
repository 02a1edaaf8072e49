/*
 * Keeps, per thread, a pointer to the token of the innermost WorkCancellationScope. Each scope
 * saves the pointer before it and puts it back when destroyed, so scopes nest and must end in
 * reverse order.
 */
#include "base/work-cancellation.h"

#include <atomic>

namespace pellowmar {

namespace {

thread_local const CancellationToken* current = nullptr;
// A one-way flag that guards no other data, so relaxed ordering is enough.
std::atomic<bool> allCancelled {false};

} // namespace

WorkCancellationScope::WorkCancellationScope(CancellationToken token)
    : token_(std::move(token))
    , previous_(current)
{
    current = &token_;
}

WorkCancellationScope::~WorkCancellationScope()
{
    current = previous_;
}

bool workCancelled()
{
    return current && (allCancelled.load(std::memory_order_relaxed) || current->isCancelled());
}

void throwIfWorkCancelled()
{
    if (workCancelled())
        throw CancelledError();
}

CancellationToken currentWorkToken()
{
    return current ? *current : CancellationToken();
}

void cancelAllWork()
{
    allCancelled.store(true, std::memory_order_relaxed);
}

} // namespace pellowmar
