#include "app/widget-host-readiness.h"

#include "detection/gallery-alignment-error.h"
#include "platform/widget-center-error.h"

#include <QtGlobal>

#include <optional>
#include <utility>

namespace pellowmar {

QCoro::Task<WidgetConfigurations> widgetsOnceShown(HostWaiting waiting)
{
    const auto listenDeadline = waiting.now() + waiting.startTime;
    // Counted from the host's first answer.
    std::optional<HostWaiting::Clock::time_point> showDeadline;
    bool started = false;
    for (;;) {
        try {
            WidgetConfigurations answer = co_await waiting.ask();
            if (!showDeadline)
                showDeadline = waiting.now() + waiting.startTime;
            if (answer.shown.value_or(true))
                co_return answer;
            if (waiting.now() >= *showDeadline) {
                qWarning("widget host: its widgets did not all show in time; they are looked for as they are");
                co_return answer;
            }
        } catch (const WidgetCenterError& error) {
            // A host that answered and then went away has ended; one that
            // never listened is started, once, and waited for.
            if (error.kind() != WidgetCenterError::Kind::hostNotRunning || showDeadline
                || waiting.now() >= listenDeadline)
                throw;
            if (!std::exchange(started, true))
                waiting.startHost();
        }
        co_await waiting.pause(waiting.poll);
    }
}

QCoro::Task<GalleryCapture> captureWhileHostComesUp(std::function<QCoro::Task<GalleryCapture>()> capture,
    std::function<bool()> comingUp, std::function<QCoro::Task<>(std::chrono::milliseconds)> pause,
    std::chrono::milliseconds lookAgain)
{
    for (;;) {
        try {
            co_return co_await capture();
        } catch (const GalleryAlignmentError& error) {
            const bool notShownYet
                = error.as<GalleryAlignmentError::Missing>() || error.as<GalleryAlignmentError::Fewer>();
            if (!notShownYet || !comingUp())
                throw;
        }
        co_await pause(lookAgain);
    }
}

} // namespace pellowmar
