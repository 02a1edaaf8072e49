#include "app/widget-host-delivery.h"

#include "platform/widget-center-error.h"

#include <utility>

namespace pellowmar {

QCoro::Task<Json> deliverRequest(RequestDelivery delivery)
{
    using Kind = WidgetCenterError::Kind;
    const auto listenDeadline = delivery.now() + delivery.startTime;
    bool started = false;
    int failedTries = 0;
    std::chrono::milliseconds pause = delivery.firstPause;
    for (;;) {
        std::chrono::milliseconds wait = delivery.listenPoll;
        try {
            co_return co_await delivery.ask();
        } catch (const WidgetCenterError& error) {
            const bool notListening = error.kind() == Kind::hostNotRunning;
            // Nothing listens, or the host went away: a host is started, once.
            if (notListening && !std::exchange(started, true))
                delivery.startHost();
            if (notListening && failedTries == 0) {
                // The request goes to it as soon as it listens.
                if (delivery.now() >= listenDeadline)
                    throw;
            } else {
                // A host that listened and did not take the request: once
                // more after a pause, a little longer each time, so that a
                // busy host gets the time it needs.
                if (++failedTries >= delivery.tries)
                    throw;
                qWarning("widget host: a request was not taken; it is sent again");
                wait = std::exchange(pause, pause * 2);
            }
        }
        co_await delivery.pause(wait);
    }
}

} // namespace pellowmar
