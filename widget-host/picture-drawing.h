#pragma once
// A picture of the host's drawn off its GUI thread. The extension's drawing
// of a widget decodes the scene picture the widget shows, which for a picture
// within its budget may take seconds: on the GUI thread that held every
// window and the control socket, and the command line gave up waiting for
// changes the host then made. So the drawing runs on a content worker, and
// its picture comes back to the GUI thread from the event loop, never inside
// the call that asked for it.
//
// One picture at a time for each owner: asking again supersedes the drawing
// under way, whose picture is dropped even when it is done first, so an older
// picture never replaces a newer one. Cancelling, or the end of the owner,
// drops it too, and nothing waits for the worker: a decoder cannot stop
// inside a picture, and closing a window or ending the host must not wait for
// one. The widgets of a desktop are all drawn again after every publication,
// and the app looks at them a moment after their timelines answered: their
// pictures are drawn side by side, as many at once as half the content
// workers (a decoding's memory is bounded by the size it is drawn at). A
// dropped drawing that still runs leaves its turn to the next one at once but
// keeps its worker to its end, so that no more than all the content workers
// ever draw. The others wait their turn, and one superseded or cancelled
// while it waits is never drawn.
#include "base/async-flow.h"
#include "widgets/widget-extension-interface.h"

#include <functional>
#include <optional>

namespace pellowmar {

class PictureDrawing {
public:
    // Runs on a worker thread: it holds what it needs by value, and what it
    // refers to (the extension) outlives the host's windows.
    using Work = std::function<RenderedWidget()>;
    // Runs on the GUI thread, from the event loop, with the picture, or with
    // none when the work failed.
    using Done = std::function<void(std::optional<RenderedWidget> drawn)>;

    // How many pictures the host draws at once that its windows still want,
    // and in all, with those dropped that still run.
    static int mostWantedAtOnce();
    static int mostAtOnce();

    PictureDrawing() = default;
    ~PictureDrawing();
    PictureDrawing(const PictureDrawing&) = delete;
    PictureDrawing& operator=(const PictureDrawing&) = delete;

    // Draws with `work` on a worker, in its turn, and hands the picture to
    // `done`, unless this drawing is superseded or cancelled first. A work
    // that fails hands none; the reason is logged.
    void start(Work work, Done done);
    void cancel();
    // Whether a picture asked for has not come yet.
    bool isRunning() const { return flows_.isRunning(); }

private:
    friend struct PictureDrawingRun;

    struct Asked {
        Flow flow;
        Work work;
        Done done;
    };

    static bool hasRoom();
    void launch(Asked asked);
    // Starts the drawings that wait, as far as there is room.
    static void launchWaiting();
    // The drawing that runs for this owner is no longer wanted.
    void dropLaunched();
    void delivered(const Flow& flow, std::optional<RenderedWidget> drawn, const Done& done);

    FlowSlot flows_;
    // The drawing asked for while the host drew as many as it does at once.
    std::optional<Asked> waiting_;
    // Whether a drawing runs for this owner that it still wants.
    bool launched_ = false;
};

} // namespace pellowmar
