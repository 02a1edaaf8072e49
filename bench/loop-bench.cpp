// The whole loop on a 3 x 3 of our widget host's real widgets, through the
// model with the app's live system services: from applying new scenes to the
// stage's first frame on screen; from widgets moved long after a placement to
// the stage lying over them again, with nothing but the follow timer watching;
// and what the app and the host cost while the stage is followed and the
// performer rests. While applying, the receipts are read again and again until
// the widgets have drawn the new arrangement instead of every 750 ms, so what
// is measured is the work, the widgets' own redraw and the 450 ms the run
// gives them to finish drawing once their receipts agree; its goal is under
// one second. Applies whose capture read something other than the widgets
// (the stage just hidden, an area not drawn yet) are counted as "misread".
//
// "Time" is the span measured: set by hand from the events seen, or the wall
// time of the minute of resting; "CPU" is the CPU time of this whole process
// over the iteration, the model's worker threads included.
// The widget host is a process of its own: its CPU is in the counters of
// BM_FollowingWhileResting only.
//
// Run it in the test X session, with or without its compositor:
//   scripts/x-session.sh build/bench/loop-bench
//   PELLOWMAR_X_COMPOSITOR=none scripts/x-session.sh build/bench/loop-bench
// Without PELLOWMAR_DEMO_CONTENT (the folder holding "version") it generates
// the demo content first.
#include "app/live-system-services.h"
#include "base/async-sleep.h"
#include "content/content-catalog-loading.h"
#include "content/desktop-draft.h"
#include "detection/stage-overlay-panel.h"
#include "model/flow-failure.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/user-settings.h"
#include "platform/x11-window-system.h"
#include "stage/stage-player.h"
#include "tests/support/fake-defaults.h"
#include "tests/support/temp-dir.h"
#include "tools/demo-content/demo-version.h"
#include "widget-host-desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace pellowmar;
using namespace std::chrono_literals;

constexpr GridSize grid {3, 3};
// The run's pause between two reads of the receipts; its shorter pause, once
// the receipts agree, lets the widgets finish drawing and is always kept.
constexpr std::chrono::milliseconds receiptReadInterval {750};

// Runs the event loop until `ready` holds; false when it does not within
// `deadline`.
bool spinUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline = 60s)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > deadline.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Notes when the window was last exposed, which is when it paints.
class ExposeWatch final : public QObject {
public:
    std::chrono::steady_clock::time_point lastExpose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose)
            lastExpose = std::chrono::steady_clock::now();
        return QObject::eventFilter(watched, event);
    }
};

struct Loop {
    std::unique_ptr<test::TempDir> generated; // only when no demo content was given
    std::unique_ptr<test::WidgetHostDesktop> desktop;
    std::unique_ptr<WindowSystem> windowSystem;
    std::vector<test::WidgetPlacement> widgets;
    std::unique_ptr<PellowmarModel> model;
    QWindow* overlay = nullptr;
    ExposeWatch exposes;
    // Whether the model reads the receipts without pausing between reads.
    std::shared_ptr<bool> instantWaits = std::make_shared<bool>(true);
    // When the stage was last laid over the widgets.
    std::chrono::steady_clock::time_point placed;
    int moves = 0;
};

Loop* loop = nullptr;

std::string failureText(const std::optional<FlowFailure>& failure)
{
    if (!failure)
        return "no failure";
    if (const auto* other = std::get_if<FlowFailure::Other>(&failure->reason))
        return other->text;
    if (const auto* alignment = std::get_if<GalleryAlignmentError>(&failure->reason))
        return alignment->description() + " (case " + std::to_string(alignment->reason().index()) + ")";
    return "not read";
}

Rect unionOf(const std::vector<test::WidgetPlacement>& widgets)
{
    Rect all;
    for (const auto& widget : widgets)
        all = all.united(widget.bounds());
    return all;
}

std::optional<Rect> boundsOf(const WindowSystem& windowSystem, std::uint32_t id)
{
    for (const WindowInfo& window : windowSystem.windows())
        if (window.windowID == id)
            return window.bounds;
    return std::nullopt;
}

std::unique_ptr<Loop> makeLoop(const std::string& display, std::filesystem::path content)
{
    auto made = std::make_unique<Loop>();
    if (content.empty()) {
        made->generated = std::make_unique<test::TempDir>();
        content = made->generated->path() / "version";
        demo::generateDemoContent(content);
    }
    made->desktop = std::make_unique<test::WidgetHostDesktop>(content);
    made->widgets = test::gridPlacements({0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, test::smallWidgetSide, Point {200, 90});
    made->desktop->startHost(display, made->widgets);
    made->windowSystem = openX11WindowSystem(display);
    if (const std::string seen = test::waitForWidgets(*made->windowSystem, made->widgets); !seen.empty())
        throw std::runtime_error("the widgets did not show: " + seen + "\n" + made->desktop->hostLogs());
    ::setenv("XDG_RUNTIME_DIR", made->desktop->runtimeFolder(0).c_str(), 1);

    loadContentCatalog(made->desktop->contentFolder() / "catalog.json", true);
    auto defaults = std::make_shared<test::FakeDefaults>();
    settings::live.write(*defaults, true);
    std::vector<std::optional<std::int64_t>> scenes;
    for (std::int64_t scene = 201; scene <= 209; ++scene)
        scenes.push_back(scene);
    made->desktop->store().saveDraft(DesktopDraft {"mira", grid, scenes, {}, {}});

    ModelStart inputs;
    inputs.contentFolder = made->desktop->contentFolder();
    inputs.resourcesFolder = std::filesystem::path(PELLOWMAR_SOURCE_DIR) / "ui" / "resources";
    inputs.storeRoot = made->desktop->store().root();
    inputs.defaults = defaults;
    inputs.services = liveSystemServices([] {});
    inputs.services.sleep = [instant = made->instantWaits](std::chrono::nanoseconds duration, CancellationToken token) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(duration);
        return sleepFor(token, *instant && wait >= receiptReadInterval ? 0ms : wait);
    };
    // Read until the widgets have drawn; a broken run still ends.
    inputs.services.receiptAttempts = 1000000;
    made->model = PellowmarModel::start(std::move(inputs));

    // The arrangement's first placement.
    made->model->apply();
    made->model->placementDone();
    const ModelState& s = made->model->state();
    if (!spinUntil([&] { return !s.busy; }) || !s.located)
        throw std::runtime_error("the first placement failed\n" + made->desktop->hostLogs());
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->title() == QLatin1String(StageOverlayPanel::title))
            made->overlay = window;
    if (!made->overlay)
        throw std::runtime_error("the model made no stage window");
    made->overlay->installEventFilter(&made->exposes);
    made->placed = std::chrono::steady_clock::now();
    return made;
}

// Runs the event loop, not a busy loop, for `duration`.
void runFor(std::chrono::milliseconds duration)
{
    QEventLoop wait;
    QTimer::singleShot(std::max(duration, 0ms), &wait, &QEventLoop::quit);
    wait.exec();
}

// CPU seconds (user and system, every thread) of this process, and of
// another one from /proc.
double ownCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double cpuSecondsOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command's closing parenthesis; utime and stime are
    // the 12th and 13th of them.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i >= 12)
            ticks += std::stod(field);
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// New scenes on the same grid: the run publishes them, the widgets redraw,
// and the stage is laid and shown again.
void BM_ApplyToFirstFrame(benchmark::State& state)
{
    PellowmarModel& model = *loop->model;
    const ModelState& s = model.state();
    *loop->instantWaits = true;
    int misread = 0;
    for (auto _ : state) {
        // The widgets finish drawing the last arrangement first.
        spinUntil([] { return false; }, 500ms);
        model.swapScenes(0, 1);
        const auto start = std::chrono::steady_clock::now();
        model.apply();
        if (!spinUntil([&] { return !s.busy; })) {
            state.SkipWithError("the run never ended");
            break;
        }
        // A capture that read the stage or an area not drawn yet fails the
        // run; it is counted, and the widgets are looked at again.
        if (!s.located) {
            ++misread;
            std::fprintf(stderr, "loop-bench: apply failed: %s\n", failureText(s.failure).c_str());
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            model.relocate();
            spinUntil([&] { return !s.busy; });
            continue;
        }
        if (!spinUntil([&] { return loop->exposes.lastExpose > start && loop->overlay->isExposed(); })) {
            state.SkipWithError("no first frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(loop->exposes.lastExpose - start).count());
        if (!model.desktop().isPlaying()) {
            state.SkipWithError("the stage was not placed");
            break;
        }
    }
    loop->placed = std::chrono::steady_clock::now();
    state.counters["misread"] = misread;
}
BENCHMARK(BM_ApplyToFirstFrame)->UseManualTime()->MeasureProcessCPUTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The host moves every widget twenty seconds or more after the stage was laid
// over them; the measure runs from the moment the window server has them at their
// new place to the stage lying over them again, with only the follow timer
// watching (it looks every five seconds while nothing moves, then every
// second, and the widgets must have stood still for 0.8 s). The model waits
// as it does in the app here.
void BM_FollowWidgetsMovedLongAfterPlacement(benchmark::State& state)
{
    PellowmarModel& model = *loop->model;
    const ModelState& s = model.state();
    const auto overlayID = std::uint32_t(loop->overlay->winId());
    *loop->instantWaits = false;
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int step = ++loop->moves;
        // Twenty seconds and a part of the five-second interval, a different
        // part each time, so that the moves meet the timer in every phase.
        const auto phase = std::chrono::milliseconds(step * 1300 % 5000);
        runFor(std::chrono::duration_cast<std::chrono::milliseconds>(
            loop->placed + 20s + phase - std::chrono::steady_clock::now()));
        auto moved = loop->widgets;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            moved[i].at = Point {moved[i].at.x + (step % 2) * 48, moved[i].at.y + (step % 2) * 32};
            QProcess host;
            host.start(QStringLiteral(PELLOWMAR_WIDGET_HOST),
                {"move", QString::number(i + 1), "--at",
                    QString::number(int(moved[i].at.x)) + "," + QString::number(int(moved[i].at.y))});
            if (!host.waitForFinished(10000) || host.exitCode() != 0) {
                state.SkipWithError("the host did not move a widget");
                return;
            }
        }
        if (!test::waitForWidgets(*loop->windowSystem, moved, false).empty()) {
            state.SkipWithError("the widgets did not move");
            return;
        }
        const Rect target = unionOf(moved);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!spinUntil([&] { return s.located && !s.busy && boundsOf(*loop->windowSystem, overlayID) == target; })) {
            state.SkipWithError("the stage did not follow the widgets");
            break;
        }
        loop->placed = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(loop->placed - start).count();
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
    }
    // The timer's phase decides most of it: the slowest move is the figure.
    state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_FollowWidgetsMovedLongAfterPlacement)->UseManualTime()->MeasureProcessCPUTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A minute of following while the performer rests between rounds: what the
// follow timer, its window queries and the idle stage cost the app and the
// host, in percent of one core.
void BM_FollowingWhileResting(benchmark::State& state)
{
    PellowmarModel& model = *loop->model;
    const ModelState& s = model.state();
    model.setFrequency(Frequency::FiveMinutes);
    if (!spinUntil([&] { return s.resting; }, 120s)) {
        state.SkipWithError("the performer never rested");
        return;
    }
    const pid_t host = loop->desktop->hostProcesses().front();
    for (auto _ : state) {
        const double app = ownCpuSeconds();
        const double hosting = cpuSecondsOf(host);
        const auto start = std::chrono::steady_clock::now();
        runFor(60s);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["app_cpu_percent"] = (ownCpuSeconds() - app) / elapsed * 100;
        state.counters["host_cpu_percent"] = (cpuSecondsOf(host) - hosting) / elapsed * 100;
        if (!s.located || !s.resting) {
            state.SkipWithError("the stage was lost or the performer played while measuring");
            break;
        }
    }
    model.setFrequency(Frequency::Loop);
}
BENCHMARK(BM_FollowingWhileResting)->MeasureProcessCPUTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "loop-bench: no DISPLAY; run it as scripts/x-session.sh build/bench/loop-bench\n");
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    std::unique_ptr<Loop> made;
    try {
        const char* content = std::getenv("PELLOWMAR_DEMO_CONTENT");
        made = makeLoop(display, content ? std::filesystem::path(content) / "version" : std::filesystem::path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "loop-bench: %s\n", error.what());
        return 1;
    }
    loop = made.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
