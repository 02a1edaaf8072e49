#pragma once
#include "base/async-cancellation.h"

#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>

namespace pellowmar {

// Why a suspended flow went on.
enum class WakeReason {
    notified,   // the awaited work reported back
    timedOut,   // the time limit passed first
    cancelled,  // the flow's token was cancelled first
    senderGone, // the object whose signal was awaited was destroyed first
};

namespace detail {
class WakeState;
}

// The one suspension point of the async runtime: a coroutine co_awaits a Wakeup
// and goes on after the first of: a notification (from any thread), a time
// limit, a cancellation of its token, or the destruction of a watched sender.
// Later events do nothing.
//
// The coroutine is always resumed from its own thread's event loop: never
// from inside the notifying call, so a worker thread or a cancelling caller
// never runs flow code; and never at once, inside the call that awaits, even
// when the wait is over before it begins (work that ended first, a token
// cancelled already). Code after a `co_await` therefore never runs inside the
// call that started the flow, which may be a view's request, a signal's
// emission or a destructor that is not over yet. The thread that co_awaits
// must run a Qt event loop, and must run it again for the flow to go on: a
// flow that awaits once its thread's loop has ended stays where it is.
//
// Every wait of the product goes through a Wakeup (tests/base/await-rule-test.cpp
// checks that no other awaitable is used); a coroutine that ends without ever
// waiting, or an awaitable with nothing to wait for (a flow that has ended, a
// free gate), is a plain call and goes on at once.
//
// The Wakeup lives in the coroutine frame and owns everything the wait needs;
// nothing outside it must stay alive for the wait to end. That is the rule
// "never co_await an object that may be deleted during the wait" made
// structural: a sender that is deleted ends the wait with senderGone.
class Wakeup {
public:
    explicit Wakeup(CancellationToken token = {});
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Hands the news to the waiting coroutine. Copyable, callable from any
    // thread, any number of times; only the first wake of the Wakeup counts.
    // Answers whether this call woke it (false when something else was first or
    // the Wakeup is gone).
    class Notifier {
    public:
        bool operator()() const;

    private:
        friend class Wakeup;
        explicit Notifier(std::shared_ptr<detail::WakeState> state);
        std::shared_ptr<detail::WakeState> state_;
    };
    Notifier notifier() const;

    // Starts the time limit now.
    void setTimeout(std::chrono::milliseconds timeout);

    // Wakes on the sender's signal, or with senderGone when the sender is
    // destroyed first. The sender must be alive when this is called.
    template <class Sender, class Signal>
    void wakeOn(const Sender* sender, Signal signal)
    {
        QObject* context = receiver();
        QObject::connect(sender, signal, context, [notify = notifier()] { notify(); });
        QObject::connect(sender, &QObject::destroyed, context, [this] { wakeSenderGone(); });
    }

    // How the wait ended; meaningful once the co_await has returned.
    WakeReason reason() const;

    // What `co_await wakeup` uses; the Wakeup itself stays in the frame.
    class Awaiter {
    public:
        explicit Awaiter(Wakeup& wakeup)
            : wakeup_(&wakeup)
        {
        }
        bool await_ready() const { return wakeup_->ready(); }
        bool await_suspend(std::coroutine_handle<> coroutine) { return wakeup_->suspend(coroutine); }
        WakeReason await_resume() const { return wakeup_->reason(); }

    private:
        Wakeup* wakeup_;
    };
    Awaiter operator co_await() { return Awaiter(*this); }

private:
    // Never ready, and always suspends: even a wait that is over already goes
    // on from the event loop.
    bool ready() const;
    bool suspend(std::coroutine_handle<> coroutine);
    QObject* receiver();
    void wakeSenderGone();

    std::shared_ptr<detail::WakeState> state_;
    CancellationToken token_;
    CancellationRegistration cancellation_;
    // Owns the timer and the signal connections, so that they end with the wait.
    std::unique_ptr<QObject> receiver_;
};

} // namespace pellowmar
