#pragma once
// A flow the model started and may later cancel or wait for: a performer load,
// a locate run, a clearing, a measurement. It starts at once and runs to its
// end even when nobody holds it any more; cancelling it cancels its token,
// which the flow checks at every suspension. Main thread only.
#include "base/async-cancellation.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace pellowmar {

class FlowTask {
public:
    using Body = std::function<QCoro::Task<>(CancellationToken)>;

    // No flow.
    FlowTask() = default;

    // Starts the body with a fresh token. The body must not let an exception
    // out: whatever escapes ends the flow silently.
    static FlowTask start(Body body);

    explicit operator bool() const { return state_ != nullptr; }
    bool isRunning() const;
    void cancel() const;
    // Finishes once the flow has ended: at once for no flow or an ended one.
    // Safe to await after the handle itself was dropped or replaced.
    QCoro::Task<> finished() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace pellowmar
