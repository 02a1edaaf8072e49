// One locate run of nine widgets on a 1920 x 1080 display, from the window
// list and the screenshot to the fitted grid: without references, and with the
// reference tiles that confirm the scenes; and one follow tick over the same
// nine widgets once they are bound: the window list, the cover check, the fit
// and the comparison with the bound tiles. The widgets are our widget host's
// real windows; without a DISPLAY the program starts an X server of its own.
//
// "Time" is the wall time of one run or tick; "CPU" is the CPU time of this
// whole process for it: Qt hands parts of the image work (the reference
// tiles' scaling) to its pool threads. The X server's work for the window
// list and the capture is another process's and counts in neither.
#include "detection/gallery-locator.h"
#include "platform/x11-window-system.h"
#include "private-x-server.h"
#include "tests/store/store-fixture.h"
#include "widget-host-desktop.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using namespace pellowmar;

struct Desktop {
    std::unique_ptr<test::PrivateXServer> server; // only when there was no display
    std::unique_ptr<test::WidgetHostDesktop> widgets;
    std::unique_ptr<WindowSystem> windowSystem;
    ReferenceTiles references;
    std::vector<std::int64_t> order {0, 1, 2, 3, 4, 5, 6, 7, 8};
};

Desktop* desktop = nullptr;

// Nine large widgets in a 3 x 3 block: 344-point tiles, 16-point gaps.
std::unique_ptr<Desktop> makeDesktop()
{
    auto made = std::make_unique<Desktop>();
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (display.empty()) {
        made->server = test::PrivateXServer::start({"1920x1080x24", true});
        display = made->server->display();
    }
    made->widgets = std::make_unique<test::WidgetHostDesktop>(test::publicationOn({3, 3}));
    const auto placements = test::gridPlacements(
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, 3, test::largeWidgetSide, Point {400, 8});
    made->widgets->startHost(display, placements);
    made->windowSystem = openX11WindowSystem(display);
    if (const std::string seen = test::waitForWidgets(*made->windowSystem, placements); !seen.empty())
        throw std::runtime_error("the widgets did not show: " + seen + "\n" + made->widgets->hostLogs());
    made->references = made->widgets->references();
    return made;
}

void locateNineWidgets(benchmark::State& state, bool withReferences)
{
    const GalleryLocator locator(*desktop->windowSystem);
    const std::optional<ReferenceTiles> references
        = withReferences ? std::optional(desktop->references) : std::nullopt;
    for (auto _ : state) {
        const auto found = locator.locate({3, 3}, desktop->order, references);
        benchmark::DoNotOptimize(found.grid.frame);
    }
}

void BM_LocateNineWidgets(benchmark::State& state) { locateNineWidgets(state, false); }
BENCHMARK(BM_LocateNineWidgets)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_LocateNineWidgetsWithReferences(benchmark::State& state) { locateNineWidgets(state, true); }
BENCHMARK(BM_LocateNineWidgetsWithReferences)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// What the follow tick asks of the window server and computes each time it
// looks at bound widgets.
void BM_FollowTickNineWidgets(benchmark::State& state)
{
    const GalleryLocator locator(*desktop->windowSystem);
    const std::vector<TileMatch> bound = locator.locate({3, 3}, desktop->order, std::nullopt).grid.tiles;
    for (auto _ : state) {
        const GalleryWindowState now = locator.windowState(bound);
        if (!now.matches || now.covered) {
            state.SkipWithError("the bound widgets were lost");
            break;
        }
        const GalleryGrid fitted = GalleryGrid::fit(*now.matches, 3, 3, desktop->order, true);
        const bool unchanged = framesMatch(*now.matches, bound);
        benchmark::DoNotOptimize(fitted.frame);
        benchmark::DoNotOptimize(unchanged);
    }
}
BENCHMARK(BM_FollowTickNineWidgets)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The benchmark draws the reference tiles but shows no window of its own.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<Desktop> made;
    try {
        made = makeDesktop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gallery-locate-bench: %s\n", error.what());
        return 1;
    }
    desktop = made.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
