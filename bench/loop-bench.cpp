// The whole loop on a 3 x 3 of our widget host's real widgets, through the
// model with the app's live system services: from applying new scenes to the
// stage's first frame on screen, and from the follow tick that first sees the
// widgets moved to the stage lying over them again. While applying, the
// receipts are read again and again until the widgets have drawn the new
// arrangement instead of every 750 ms, so what is measured is the work, the
// widgets' own redraw and the 450 ms the run gives them to finish drawing
// once their receipts agree; its goal is under one second.
//
// Run it in the test X session, whose compositor keeps each window's pixels:
//   scripts/x-session.sh build/bench/loop-bench
// (without a compositor the host must repaint what the hidden stage covered
// before the next capture can read the widgets). Without PELLOWMAR_DEMO_CONTENT
// (the folder holding "version") it generates the demo content first.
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
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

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
    return made;
}

// New scenes on the same grid: the run publishes them, the widgets redraw,
// and the stage is laid and shown again.
void BM_ApplyToFirstFrame(benchmark::State& state)
{
    PellowmarModel& model = *loop->model;
    const ModelState& s = model.state();
    *loop->instantWaits = true;
    for (auto _ : state) {
        // The widgets finish drawing the last arrangement first.
        spinUntil([] { return false; }, 500ms);
        model.swapScenes(0, 1);
        const auto start = std::chrono::steady_clock::now();
        model.apply();
        if (!spinUntil([&] { return !s.busy && loop->exposes.lastExpose > start && loop->overlay->isExposed(); })) {
            state.SkipWithError(("no first frame: " + std::string(s.busy ? "still busy" : "done") + ", "
                + (s.located ? "located" : "not located") + ", page " + std::to_string(int(s.page)) + ", notice "
                + s.notice.value_or("none") + ", " + failureText(s.failure)).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(loop->exposes.lastExpose - start).count());
        if (!s.located || !model.desktop().isPlaying()) {
            state.SkipWithError("the stage was not placed");
            break;
        }
    }
}
BENCHMARK(BM_ApplyToFirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The host moves every widget; the follow tick that first sees it starts the
// measure (the timer's next tick comes one second later, and the widgets must
// have stood still for 0.8 s). The model waits as it does in the app here.
void BM_FollowMovedWidgets(benchmark::State& state)
{
    PellowmarModel& model = *loop->model;
    const ModelState& s = model.state();
    const auto overlayID = std::uint32_t(loop->overlay->winId());
    *loop->instantWaits = false;
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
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
        model.followTick();
        if (!spinUntil([&] { return s.located && !s.busy && boundsOf(*loop->windowSystem, overlayID) == target; })) {
            state.SkipWithError("the stage did not follow the widgets");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FollowMovedWidgets)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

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
