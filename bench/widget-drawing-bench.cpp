// Drawing the nine widgets of a published 3 x 3 as the widget host does when
// it reloads every timeline: for each widget, its timeline (which leaves the
// widget's receipt) and the drawing of its entry at 164 points, at 1 and 2
// pixels per point. The extension is the plug-in the host loads, over a group
// container in a temporary folder; PELLOWMAR_WIDGETS_PLUGIN names another
// build's plug-in, to compare two builds in one sitting.
//
// "Time" is the wall time of the nine; "CPU" is the CPU time of the whole
// process for them, Qt's pool threads (image scaling) included.
#include "store/shared-store.h"
#include "tests/store/store-fixture.h"
#include "tests/support/temp-dir.h"
#include "tests/widgets/published-content.h"
#include "widgets/widget-extension-interface.h"

#include <QGuiApplication>
#include <QPluginLoader>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace pellowmar;

constexpr double side = 164; // points, the small family

WidgetExtension* extension = nullptr;

void DrawNineWidgets(benchmark::State& state)
{
    const qreal ratio = qreal(state.range(0));
    const WidgetContext context {QStringLiteral("small"), QSizeF(side, side), false};
    for (auto _ : state) {
        for (int slot = 0; slot < 9; ++slot) {
            const std::optional<WidgetTimeline> timeline
                = extension->timeline(QStringLiteral("PellowmarGallerySlot%1").arg(slot + 1), {}, context);
            if (!timeline || timeline->entries.isEmpty() || !timeline->entries.front().scene) {
                state.SkipWithError("a widget found no scene");
                return;
            }
            const RenderedWidget drawn = extension->render(timeline->entries.front(), QSizeF(side, side), ratio);
            benchmark::DoNotOptimize(drawn.image.constBits());
        }
    }
}
BENCHMARK(DrawNineWidgets)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    test::TempDir data;
    // Read by the extension when it first opens its group container.
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    test::writePublishedContent(SharedStore::appGroup(), test::publicationOn({3, 3}));
    const char* given = std::getenv("PELLOWMAR_WIDGETS_PLUGIN");
    QPluginLoader loader(QString::fromLocal8Bit(given ? given : PELLOWMAR_WIDGETS_PLUGIN));
    extension = qobject_cast<WidgetExtension*>(loader.instance());
    if (!extension) {
        std::fprintf(stderr, "widget-drawing-bench: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
