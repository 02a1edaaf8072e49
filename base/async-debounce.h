#pragma once
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace pellowmar {

// Delivers a burst of a sender's signal as one call, once the signal has been
// quiet for `delay`, on the receiving thread's event loop. Releasing the
// subscription (or the sender going away) ends the deliveries; a pending one is
// dropped.
class DebouncedSubscription {
public:
    template <class Sender, class Signal>
    DebouncedSubscription(const Sender* sender, Signal signal, std::chrono::milliseconds delay, std::function<void()> deliver)
        : timer_(std::make_unique<QTimer>())
    {
        timer_->setSingleShot(true);
        timer_->setInterval(delay);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), std::move(deliver));
        connection_ = QObject::connect(sender, signal, timer_.get(), [timer = timer_.get()] { timer->start(); });
    }
    ~DebouncedSubscription() { QObject::disconnect(connection_); }

    DebouncedSubscription(const DebouncedSubscription&) = delete;
    DebouncedSubscription& operator=(const DebouncedSubscription&) = delete;

private:
    std::unique_ptr<QTimer> timer_;
    QMetaObject::Connection connection_;
};

} // namespace pellowmar
