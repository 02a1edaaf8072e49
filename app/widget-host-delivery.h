#pragma once
// A request of the app that changes what the widgets show (a reload, the
// gallery) is confirmed, not assumed: it counts as delivered once the host
// answered that it took it. The host may not listen yet (it was just
// started, or it ended and is started again), it may refuse a line that came
// too late (it gives a connection a second to deliver its line), or it may be
// too busy to answer in time; each is tried again within bounds, and what
// could not be delivered in the end is the caller's error to tell.
//
// The host, the pause and the clock are given, so that every way a delivery
// ends can be tried without them.
#include "base/json.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace pellowmar {

struct RequestDelivery {
    using Clock = std::chrono::steady_clock;
    // Sends the request once and answers the host's answer; throws
    // WidgetCenterError.
    std::function<QCoro::Task<Json>()> ask;
    // Starts a host when none listens.
    std::function<void()> startHost;
    // Pauses; throws CancelledError when the caller was cancelled meanwhile.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;
    std::function<Clock::time_point()> now = &Clock::now;
    // How long a host that does not listen may take to start listening.
    std::chrono::milliseconds startTime {0};
    // How often a host that listens is asked before its last error stands,
    // and the pause before the second try, doubled before each further one.
    int tries = 4;
    std::chrono::milliseconds firstPause {250};
    // How often a host that does not listen yet is looked for.
    std::chrono::milliseconds listenPoll {100};
};

// The host's answer to the request. Ends:
// - when the host answers that it took the request: its answer;
// - when no host listens: one is started, once, and the request is sent as
//   soon as it listens, for up to `startTime`; then hostNotRunning;
// - when a host that listens refuses the request, answers nothing in time,
//   answers garbage or closes the connection: the request is sent again after
//   a pause, `tries` times in all; then the last error.
QCoro::Task<Json> deliverRequest(RequestDelivery delivery);

} // namespace pellowmar
