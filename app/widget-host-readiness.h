#pragma once
// The waits between the widget host's work and the moment its widgets can be
// read back from the screen. The host answers on its socket before its
// widgets show (each shows once its picture is drawn, seconds later); the app
// reads the screen right after the host's answer, so it asks again while the
// host says that not every widget shows yet. A host too old to say so is
// covered by looking at the screen again, promptly, while a host the app
// started is still coming up. Likewise a reload: the host writes a widget's
// receipt before it draws the widget's new picture, so the pictures are
// compared with their scenes once the host says every one is drawn.
//
// The clock, the pause and the host are given, so that every way a wait ends
// can be tried without them.
#include "detection/gallery-locator.h"
#include "platform/widget-center.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellowmar {

// The hosts whose widgets were waited for in vain: a host whose widgets did
// not all show (or were not all drawn) within the time allowed is not waited
// for again until it says they are, so that a widget whose picture never
// comes costs that time once, not at every look at the widgets. Hosts are
// told apart by their process; a host that does not say counts as one host.
// Main thread only.
class HostsWaitedFor {
public:
    bool contains(const WidgetConfigurations& answer) const;
    void add(const WidgetConfigurations& answer);
    void remove(const WidgetConfigurations& answer);

private:
    std::vector<std::optional<std::int64_t>> hosts_;
};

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
    // The first pause between two questions, doubled after each up to
    // `longestPoll`: widgets that show at once are seen at once, and widgets
    // that take long are not asked after ten times a second meanwhile.
    std::chrono::milliseconds poll {100};
    std::chrono::milliseconds longestPoll {1000};
    // Where the hosts waited for in vain are kept, if anywhere.
    HostsWaitedFor* waitedFor = nullptr;
};

// The host's widgets once it says that every one shows. Ends:
// - when the host says so (a host without widgets says so at once), or does
//   not say at all (an older host): its answer;
// - when `startTime` passed since its first answer without the word: its
//   answer as it is, so that the check finds what shows and reports the rest
//   as missing, as it would without the wait; the host is then added to
//   `waitedFor`;
// - when the host is in `waitedFor`: its first answer (a host that says its
//   widgets show leaves `waitedFor`);
// - when no host listens: one is started, once, and waited for up to
//   `startTime`; then the host's error;
// - when the host stops answering, or ends after it answered: its error.
QCoro::Task<WidgetConfigurations> widgetsOnceShown(HostWaiting waiting);

// Ends once the host says that every widget shows the picture of its current
// entry (or does not say: an older host), once `startTime` passed without the
// word (the pictures are then compared as they are, and a wrong one is
// reported; the host is added to `waitedFor`), at once for a host in
// `waitedFor` that still does not say it, and when the host does not answer
// (the capture that follows finds out what is on the screen).
QCoro::Task<> widgetsOnceDrawn(HostWaiting waiting);

// The second capture of a check, which compares every widget's picture with
// the scene it should show: taken once the host has drawn them. When a
// picture is not the scene's (the reload that should have drawn it was lost,
// or a widget shows an older content version's picture), the host is asked to
// reload, and the capture is taken once more when it has drawn; its outcome
// then stands.
struct SceneCapture {
    std::function<QCoro::Task<GalleryCapture>()> capture;
    // widgetsOnceDrawn.
    std::function<QCoro::Task<>()> drawn;
    // Delivers a reload; throws when the host never takes it.
    std::function<QCoro::Task<>()> reload;
};
QCoro::Task<GalleryCapture> captureOnceDrawn(SceneCapture scenes);

// Reads the widgets from the screen with `capture`; while `comingUp` says
// that a host the app started is still bringing its widgets up, widgets not
// on the screen yet (missing, or fewer than configured) are looked for again
// after `lookAgain`. Any other failure, or one once the host is up, is the
// capture's.
QCoro::Task<GalleryCapture> captureWhileHostComesUp(std::function<QCoro::Task<GalleryCapture>()> capture,
    std::function<bool()> comingUp, std::function<QCoro::Task<>(std::chrono::milliseconds)> pause,
    std::chrono::milliseconds lookAgain);

} // namespace pellowmar
