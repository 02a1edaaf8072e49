#pragma once
// The waits between the widget host's start and the moment its widgets can be
// read back from the screen. The host answers on its socket before its
// widgets show (each shows once its picture is drawn, seconds later); the app
// reads the screen right after the host's answer, so it asks again while the
// host says that not every widget shows yet. A host too old to say so is
// covered by looking at the screen again, promptly, while a host the app
// started is still coming up.
//
// The clock, the pause and the host are given, so that every way a wait ends
// can be tried without them.
#include "detection/gallery-locator.h"
#include "platform/widget-center.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace pellowmar {

struct HostWaiting {
    using Clock = std::chrono::steady_clock;
    // Asks the host for its widgets; throws WidgetCenterError.
    std::function<QCoro::Task<WidgetConfigurations>()> ask;
    // Starts a host when none answers.
    std::function<void()> startHost;
    // Pauses; throws CancelledError when the run was cancelled meanwhile.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;
    std::function<Clock::time_point()> now = &Clock::now;
    // How long a host may take to listen, and then to show its widgets.
    std::chrono::milliseconds startTime {0};
    std::chrono::milliseconds poll {100};
};

// The host's widgets once it says that every one shows. Ends:
// - when the host says so (a host without widgets says so at once), or does
//   not say at all (an older host): its answer;
// - when `startTime` passed since its first answer without the word: its
//   answer as it is, so that the check finds what shows and reports the rest
//   as missing, as it would without the wait;
// - when no host listens: one is started, once, and waited for up to
//   `startTime`; then the host's error;
// - when the host stops answering, or ends after it answered: its error.
QCoro::Task<WidgetConfigurations> widgetsOnceShown(HostWaiting waiting);

// Reads the widgets from the screen with `capture`; while `comingUp` says
// that a host the app started is still bringing its widgets up, widgets not
// on the screen yet (missing, or fewer than configured) are looked for again
// after `lookAgain`. Any other failure, or one once the host is up, is the
// capture's.
QCoro::Task<GalleryCapture> captureWhileHostComesUp(std::function<QCoro::Task<GalleryCapture>()> capture,
    std::function<bool()> comingUp, std::function<QCoro::Task<>(std::chrono::milliseconds)> pause,
    std::chrono::milliseconds lookAgain);

} // namespace pellowmar
