#include "app/widget-host-readiness.h"

#include "detection/gallery-alignment-error.h"
#include "platform/widget-center-error.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>

namespace pellowmar {

namespace {

// The pause before the next question, and the one after it.
std::chrono::milliseconds nextPause(const HostWaiting& waiting, std::chrono::milliseconds& pause)
{
    return std::exchange(pause, std::min(pause * 2, std::max(waiting.poll, waiting.longestPoll)));
}

} // namespace

bool HostsWaitedFor::contains(const WidgetConfigurations& answer) const
{
    return std::find(hosts_.begin(), hosts_.end(), answer.process) != hosts_.end();
}

void HostsWaitedFor::add(const WidgetConfigurations& answer)
{
    if (!contains(answer))
        hosts_.push_back(answer.process);
}

void HostsWaitedFor::remove(const WidgetConfigurations& answer)
{
    std::erase(hosts_, answer.process);
}

QCoro::Task<WidgetConfigurations> widgetsOnceShown(HostWaiting waiting)
{
    const auto listenDeadline = waiting.now() + waiting.startTime;
    // Counted from the host's first answer.
    std::optional<HostWaiting::Clock::time_point> showDeadline;
    bool started = false;
    std::chrono::milliseconds pause = waiting.poll;
    for (;;) {
        try {
            WidgetConfigurations answer = co_await waiting.ask();
            if (!showDeadline)
                showDeadline = waiting.now() + waiting.startTime;
            if (answer.shown.value_or(true)) {
                if (waiting.waitedFor)
                    waiting.waitedFor->remove(answer);
                co_return answer;
            }
            if (waiting.waitedFor && waiting.waitedFor->contains(answer))
                co_return answer;
            if (waiting.now() >= *showDeadline) {
                qWarning("widget host: its widgets did not all show in time; they are looked for as they are");
                if (waiting.waitedFor)
                    waiting.waitedFor->add(answer);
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
        // A host that does not listen yet is looked for at the first pace:
        // it listens within moments of its start.
        co_await waiting.pause(showDeadline ? nextPause(waiting, pause) : waiting.poll);
    }
}

QCoro::Task<> widgetsOnceDrawn(HostWaiting waiting)
{
    const auto deadline = waiting.now() + waiting.startTime;
    std::chrono::milliseconds pause = waiting.poll;
    for (;;) {
        std::optional<WidgetConfigurations> answer;
        try {
            answer = co_await waiting.ask();
        } catch (const WidgetCenterError&) {
            // No host to wait for: the capture finds what the screen shows.
            co_return;
        }
        if (answer->drawn.value_or(true)) {
            if (waiting.waitedFor)
                waiting.waitedFor->remove(*answer);
            co_return;
        }
        if (waiting.waitedFor && waiting.waitedFor->contains(*answer))
            co_return;
        if (waiting.now() >= deadline) {
            qWarning("widget host: its widgets were not all drawn in time; their pictures are compared as they are");
            if (waiting.waitedFor)
                waiting.waitedFor->add(*answer);
            co_return;
        }
        co_await waiting.pause(nextPause(waiting, pause));
    }
}

QCoro::Task<GalleryCapture> captureOnceDrawn(SceneCapture scenes)
{
    co_await scenes.drawn();
    try {
        co_return co_await scenes.capture();
    } catch (const GalleryAlignmentError& error) {
        if (!error.as<GalleryAlignmentError::Content>())
            throw;
    }
    // The pictures on the screen are not all the scenes' while the host says
    // that it drew what it was asked for: it was not asked for these.
    qWarning("widget host: widgets show other pictures than their scenes; they are reloaded and looked at again");
    co_await scenes.reload();
    co_await scenes.drawn();
    co_return co_await scenes.capture();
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
