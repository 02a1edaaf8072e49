/*
 * Keeps one slot per kind of flow. start cancels the previous token, swaps in a fresh source and
 * stamps a new process-wide identifier. finish, cancel and ensureCurrent compare flows against
 * that identifier.
 */
#include "base/async-flow.h"

#include <atomic>

namespace pellowmar {

namespace {
// Starts at 0, so the first identifier is 1 and 0 can stand for no flow.
std::atomic<std::uint64_t> lastFlowId { 0 };
}

Flow FlowSlot::start()
{
    source_.cancel();
    source_ = CancellationSource();
    current_ = lastFlowId.fetch_add(1, std::memory_order_relaxed) + 1;
    return Flow { current_, source_.token() };
}

void FlowSlot::cancel()
{
    source_.cancel();
    current_ = 0;
}

void FlowSlot::finish(const Flow& flow)
{
    if (isCurrent(flow))
        current_ = 0;
}

void FlowSlot::ensureCurrent(const Flow& flow) const
{
    flow.throwIfCancelled();
    if (!isCurrent(flow))
        throw CancelledError();
}

} // namespace pellowmar
