#include "model/flow-task.h"

#include "base/async-wakeup.h"

#include <vector>

namespace pellowmar {

struct FlowTask::State {
    CancellationSource source;
    bool done = false;
    std::vector<Wakeup::Notifier> waiters;
};

namespace {

// Owns the body for as long as it runs: a coroutine lambda's captures live in
// the closure object, which here is a parameter of this frame.
QCoro::Task<> runFlow(FlowTask::Body body, std::shared_ptr<FlowTask::State> state)
{
    try {
        co_await body(state->source.token());
    } catch (...) {
        // The flow's own barrier reports what matters; anything else ends it.
    }
    state->done = true;
    for (const auto& notify : state->waiters)
        notify();
    state->waiters.clear();
}

QCoro::Task<> waitFor(std::shared_ptr<FlowTask::State> state)
{
    if (!state || state->done)
        co_return;
    Wakeup wakeup;
    state->waiters.push_back(wakeup.notifier());
    co_await wakeup;
}

} // namespace

FlowTask FlowTask::start(Body body)
{
    FlowTask task;
    task.state_ = std::make_shared<State>();
    // The handle is dropped on purpose: the frame ends itself when done.
    auto running = runFlow(std::move(body), task.state_);
    return task;
}

bool FlowTask::isRunning() const { return state_ && !state_->done; }

void FlowTask::cancel() const
{
    if (state_)
        state_->source.cancel();
}

QCoro::Task<> FlowTask::finished() const { return waitFor(state_); }

} // namespace pellowmar
