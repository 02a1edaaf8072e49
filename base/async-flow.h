#pragma once
#include "base/async-cancellation.h"

#include <cstdint>

namespace pellowmar {

// One run of a flow: its identifier and the token that ends it.
struct Flow {
    std::uint64_t id = 0;
    CancellationToken token;

    // Throws CancelledError when the flow was cancelled.
    void throwIfCancelled() const { token.throwIfCancelled(); }
};

// The place of one kind of flow (a locate run, a performer load) in its owner.
// Starting a flow supersedes the one before it: its token is cancelled and its
// identifier stops being current, so a result it still delivers is recognised
// as stale and dropped. Lives on the owner's thread.
class FlowSlot {
public:
    // Cancels the running flow, if any, and starts a new one. Identifiers are
    // unique in the process, so a flow of one slot is never current in another.
    Flow start();
    // Cancels the running flow; no flow is current afterwards.
    void cancel();

    bool isCurrent(const Flow& flow) const { return flow.id != 0 && flow.id == current_; }
    bool isRunning() const { return current_ != 0; }
    // Marks the flow as done when it is still the current one; a stale flow
    // finishing changes nothing.
    void finish(const Flow& flow);

    // Throws CancelledError unless the flow is current and not cancelled: the
    // check a flow makes after every suspension before it applies a result.
    void ensureCurrent(const Flow& flow) const;

private:
    std::uint64_t current_ = 0;
    CancellationSource source_;
};

} // namespace pellowmar
