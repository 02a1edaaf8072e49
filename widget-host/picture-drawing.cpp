#include "widget-host/picture-drawing.h"

#include "base/async-sleep.h"
#include "base/async-worker.h"
#include "base/work-cancellation.h"
#include "widget-host/host-texts.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <utility>

namespace pellowmar {

namespace {

// The GUI thread's bookkeeping: every drawing is asked for and delivered
// there. The drawings that run, from their start to their worker's end, and
// those of them their owners still want.
int drawingNow = 0;
int wantedNow = 0;
// The owners whose drawing waits for room, in the order they asked.
std::deque<PictureDrawing*> waitingOwners;

} // namespace

// The coroutine of one drawing; a friend, so that the header stays free of
// the coroutine runtime.
struct PictureDrawingRun {
    // `owner` is touched only while the flow's token is not cancelled: the
    // owner cancels it when it supersedes the drawing, cancels it or ends.
    static QCoro::Task<> draw(PictureDrawing* owner, Flow flow, PictureDrawing::Work work, PictureDrawing::Done done)
    {
        std::optional<RenderedWidget> drawn;
        try {
            // Everything below runs from the event loop, never inside the
            // call that asked; a drawing superseded before its turn comes
            // never reaches the worker.
            co_await sleepFor(flow.token, std::chrono::milliseconds(0));
            // The wait ends when the work has, however early the drawing is
            // dropped, so that no more than mostAtOnce workers ever draw; a
            // decoder that asks the flow's cancellation stops early.
            auto job = [work = std::move(work), token = flow.token] {
                const WorkCancellationScope scope(token);
                return work();
            };
            drawn = co_await runOnContentWorker(CancellationToken(), std::move(job));
        } catch (const CancelledError&) {
        } catch (const std::exception& e) {
            // The plug-in's failure ends here: the owner keeps what it shows.
            if (!flow.token.isCancelled())
                printHostNotice(QStringLiteral("a widget's picture could not be drawn: %1").arg(QString::fromUtf8(e.what())));
        }
        --drawingNow;
        const bool wanted = !flow.token.isCancelled();
        if (wanted)
            owner->dropLaunched();
        PictureDrawing::launchWaiting();
        if (wanted)
            owner->delivered(flow, std::move(drawn), done);
    }
};

PictureDrawing::~PictureDrawing()
{
    cancel();
}

void PictureDrawing::start(Work work, Done done)
{
    Asked asked {flows_.start(), std::move(work), std::move(done)};
    if (waiting_) {
        // Asked again while waiting: the newer drawing keeps the place.
        waiting_ = std::move(asked);
        return;
    }
    // The one under way, superseded, leaves its turn to those that waited
    // before this one.
    dropLaunched();
    launchWaiting();
    if (hasRoom() && waitingOwners.empty()) {
        launch(std::move(asked));
        return;
    }
    waiting_ = std::move(asked);
    waitingOwners.push_back(this);
}

void PictureDrawing::cancel()
{
    flows_.cancel();
    if (waiting_) {
        waiting_.reset();
        waitingOwners.erase(std::find(waitingOwners.begin(), waitingOwners.end(), this));
    }
    dropLaunched();
    launchWaiting();
}

int PictureDrawing::mostAtOnce()
{
    return std::max(1, contentWorkerCount());
}

int PictureDrawing::mostWantedAtOnce()
{
    return std::max(1, mostAtOnce() / 2);
}

bool PictureDrawing::hasRoom()
{
    return wantedNow < mostWantedAtOnce() && drawingNow < mostAtOnce();
}

void PictureDrawing::launch(Asked asked)
{
    ++drawingNow;
    ++wantedNow;
    launched_ = true;
    // The handle is dropped on purpose: the frame ends itself when done.
    auto running = PictureDrawingRun::draw(this, asked.flow, std::move(asked.work), std::move(asked.done));
}

void PictureDrawing::launchWaiting()
{
    while (hasRoom() && !waitingOwners.empty()) {
        PictureDrawing* owner = waitingOwners.front();
        waitingOwners.pop_front();
        Asked asked = std::move(*owner->waiting_);
        owner->waiting_.reset();
        owner->launch(std::move(asked));
    }
}

void PictureDrawing::dropLaunched()
{
    if (std::exchange(launched_, false))
        --wantedNow;
}

void PictureDrawing::delivered(const Flow& flow, std::optional<RenderedWidget> drawn, const Done& done)
{
    flows_.finish(flow);
    // `done` may end this drawing's owner: nothing of it is touched after.
    done(std::move(drawn));
}

} // namespace pellowmar
