// Drawing the nine widgets of a published 3 x 3 as the widget host does when
// it reloads every timeline: for each widget, its timeline (which leaves the
// widget's receipt) and then its picture at 164 points, at 1 and 2 pixels per
// point. Fresh: the extension draws the entry, decoding its scene picture, as
// the host did at every reload and every draw; kept: the host keeps what it
// drew and only asks the entry's key to see that nothing changed, then paints
// the kept picture as its window does. The scene pictures are the test
// content's small ones, or costly ones within their budget (16-bit, 4096 x
// 4096, 138 KB each). The extension is the plug-in the host loads, over a
// group container in a temporary folder; PELLOWMAR_WIDGETS_PLUGIN names
// another build's plug-in of the same interface.
//
// "Time" is the wall time of the nine; "CPU" is the CPU time of the whole
// process for them, Qt's pool threads (image scaling) included.
#include "store/shared-store.h"
#include "tests/store/store-fixture.h"
#include "tests/support/temp-dir.h"
#include "tests/widgets/costly-scene-pictures.h"
#include "tests/widgets/published-content.h"
#include "widgets/widget-extension-interface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPluginLoader>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace pellowmar;

constexpr double side = 164; // points, the small family
constexpr std::array<std::string_view, 2> versions {"abcdef0123", "c0571c0571"};

WidgetExtension* extension = nullptr;

QString kind(int slot)
{
    return QStringLiteral("PellowmarGallerySlot%1").arg(slot + 1);
}

// Makes the content of `state.range(1)` live: 0 the small pictures, 1 the costly ones.
void useContent(const benchmark::State& state)
{
    writeFileAtomically(SharedStore::appGroup().contentStoreURL() / "current.json",
        R"({"version":")" + std::string(versions[std::size_t(state.range(1))]) + "\"}");
}

std::optional<WidgetEntry> entryOf(int slot, const WidgetContext& context)
{
    const std::optional<WidgetTimeline> timeline = extension->timeline(kind(slot), {}, context);
    if (!timeline || timeline->entries.isEmpty() || !timeline->entries.front().scene)
        return std::nullopt;
    return timeline->entries.front();
}

// Both ways run at 1 and 2 pixels a point on the small pictures, and at 1 on
// the costly ones.
void nineWidgetRuns(benchmark::internal::Benchmark* runs)
{
    runs->ArgNames({"ratio", "costly"})
        ->Args({1, 0})
        ->Args({2, 0})
        ->Args({1, 1})
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
}

void DrawNineWidgets(benchmark::State& state)
{
    useContent(state);
    const qreal ratio = qreal(state.range(0));
    const WidgetContext context {QStringLiteral("small"), QSizeF(side, side), false};
    for (auto _ : state) {
        for (int slot = 0; slot < 9; ++slot) {
            const std::optional<WidgetEntry> entry = entryOf(slot, context);
            if (!entry) {
                state.SkipWithError("a widget found no scene");
                return;
            }
            const RenderedWidget drawn = extension->render(*entry, QSizeF(side, side), ratio);
            benchmark::DoNotOptimize(drawn.image.constBits());
        }
    }
}
BENCHMARK(DrawNineWidgets)->Apply(nineWidgetRuns);

void DrawNineKeptWidgets(benchmark::State& state)
{
    useContent(state);
    const qreal ratio = qreal(state.range(0));
    const WidgetContext context {QStringLiteral("small"), QSizeF(side, side), false};
    struct Kept {
        QByteArray key;
        QImage picture;
    };
    std::vector<Kept> kept;
    for (int slot = 0; slot < 9; ++slot) {
        const std::optional<WidgetEntry> entry = entryOf(slot, context);
        if (!entry) {
            state.SkipWithError("a widget found no scene");
            return;
        }
        kept.push_back({extension->renderKey(*entry), extension->render(*entry, QSizeF(side, side), ratio).image});
    }
    QImage window(QSize(int(side * ratio), int(side * ratio)), QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        for (int slot = 0; slot < 9; ++slot) {
            const std::optional<WidgetEntry> entry = entryOf(slot, context);
            if (!entry || extension->renderKey(*entry) != kept[std::size_t(slot)].key) {
                state.SkipWithError("a widget's key changed");
                return;
            }
            QPainter painter(&window);
            painter.drawImage(QRectF(0, 0, side, side), kept[std::size_t(slot)].picture);
        }
        benchmark::DoNotOptimize(window.constBits());
    }
}
BENCHMARK(DrawNineKeptWidgets)->Apply(nineWidgetRuns);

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
    const SharedStore store = SharedStore::appGroup();
    test::writeCostlyPublishedContent(store, test::publicationOn({3, 3}), versions[1]);
    test::writePublishedContent(store, test::publicationOn({3, 3}), versions[0]);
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
