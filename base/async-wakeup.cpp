#include "base/async-wakeup.h"

#include "base/thread-handoff.h"

#include <QMetaObject>
#include <QTimer>

#include <mutex>
#include <optional>
#include <utility>

namespace pellowmar {

namespace {

// One object per thread that resumptions are posted to. It lives as long as the
// thread, so a posted resumption is never lost with the object it was sent to,
// and a Wakeup that ends inside its own resumption deletes nothing that Qt is
// still dispatching.
QObject* threadContext()
{
    thread_local std::unique_ptr<QObject> context = std::make_unique<QObject>();
    return context.get();
}

} // namespace

namespace detail {

class WakeState : public std::enable_shared_from_this<WakeState> {
public:
    explicit WakeState(QObject* context)
        : context_(context)
    {
    }

    bool wake(WakeReason reason)
    {
        std::lock_guard lock(mutex_);
        if (reason_ || detached_)
            return false;
        reason_ = reason;
        if (coroutine_)
            postResume();
        return true;
    }

    // The coroutine goes on from the event loop once the wait is over; a wait
    // over already is posted at once, never resumed inside this call.
    void suspend(std::coroutine_handle<> coroutine)
    {
        std::lock_guard lock(mutex_);
        coroutine_ = coroutine;
        if (reason_)
            postResume();
    }

    // The Wakeup is going away (normally after its coroutine went on; if the
    // coroutine frame is destroyed while suspended, a pending resumption must
    // not touch it).
    void detach()
    {
        std::lock_guard lock(mutex_);
        detached_ = true;
        coroutine_ = {};
    }

    std::optional<WakeReason> reason() const
    {
        std::lock_guard lock(mutex_);
        return reason_;
    }

private:
    void postResume()
    {
        QMetaObject::invokeMethod(
            context_,
            HandedOff([self = shared_from_this()] {
                std::coroutine_handle<> coroutine;
                {
                    std::lock_guard lock(self->mutex_);
                    coroutine = std::exchange(self->coroutine_, {});
                }
                if (coroutine)
                    coroutine.resume();
            }),
            Qt::QueuedConnection);
    }

    QObject* const context_;
    mutable std::mutex mutex_;
    std::optional<WakeReason> reason_;
    bool detached_ = false;
    std::coroutine_handle<> coroutine_;
};

} // namespace detail

Wakeup::Wakeup(CancellationToken token)
    : state_(std::make_shared<detail::WakeState>(threadContext()))
    , token_(std::move(token))
{
    cancellation_ = token_.onCancel([state = state_] { state->wake(WakeReason::cancelled); });
}

Wakeup::~Wakeup()
{
    state_->detach();
}

Wakeup::Notifier::Notifier(std::shared_ptr<detail::WakeState> state)
    : state_(std::move(state))
{
}

bool Wakeup::Notifier::operator()() const
{
    return state_->wake(WakeReason::notified);
}

Wakeup::Notifier Wakeup::notifier() const
{
    return Notifier(state_);
}

void Wakeup::setTimeout(std::chrono::milliseconds timeout)
{
    auto* timer = new QTimer(receiver());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, [state = state_] { state->wake(WakeReason::timedOut); });
    timer->start(timeout);
}

WakeReason Wakeup::reason() const
{
    return state_->reason().value_or(WakeReason::notified);
}

bool Wakeup::ready() const
{
    return false;
}

bool Wakeup::suspend(std::coroutine_handle<> coroutine)
{
    // A token cancelled before the Wakeup was made has woken it already
    // (onCancel runs at once then); one cancelled later wakes it from the
    // cancelling thread.
    state_->suspend(coroutine);
    return true;
}

QObject* Wakeup::receiver()
{
    if (!receiver_)
        receiver_ = std::make_unique<QObject>();
    return receiver_.get();
}

void Wakeup::wakeSenderGone()
{
    state_->wake(WakeReason::senderGone);
}

} // namespace pellowmar
