// Reading the nine tiles of a 3 x 3 arrangement out of one 1920 x 1080 capture:
// the first reading of every window, and the reading against the reference
// tiles that confirms the scenes.
//
// "Time" is the wall time of one reading of the nine; "CPU" is the CPU time
// of the whole process for it. Qt's image scaling and painting hand parts of
// larger images to its pool threads, so the calling thread's own CPU would
// leave that work out.
#include "detection/slot-tile.h"
#include "detection/tile-reading.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace pellowmar;

constexpr int side = 344; // points, one pixel per point
constexpr int margin = 8; // the host's margin around each tile
constexpr int gap = 16;

struct Desktop {
    QImage capture;
    std::vector<QRect> windows;
    ReferenceTiles references;
};

QImage scenePicture(int seed)
{
    QImage image(768, 768, QImage::Format_RGBA8888_Premultiplied);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> channel(0, 255);
    QPainter painter(&image);
    for (int y = 0; y < 768; y += 24) {
        for (int x = 0; x < 768; x += 24)
            painter.fillRect(QRect(x, y, 24, 24), QColor(channel(random), channel(random), channel(random)));
    }
    return image;
}

const Desktop& desktop()
{
    static const Desktop made = [] {
        Desktop d;
        d.capture = QImage(1920, 1080, QImage::Format_RGBA8888_Premultiplied);
        d.capture.fill(QColor(40, 60, 90));
        QPainter painter(&d.capture);
        for (int slot = 0; slot < 9; ++slot) {
            const QImage picture = scenePicture(slot + 1);
            const QImage tile = renderSlotTile(slot, picture, slotNumberColor(picture));
            d.references[slot] = tile;
            const int x = 200 + (slot % 3) * (side + gap);
            const int y = 8 + (slot / 3) * (side + gap);
            painter.drawImage(QRect(x, y, side, side), tile);
            d.windows.emplace_back(x - margin, y - margin, side + 2 * margin, side + 2 * margin);
        }
        return d;
    }();
    return made;
}

void firstReading(benchmark::State& state)
{
    const Desktop& d = desktop();
    for (auto _ : state) {
        for (const QRect& window : d.windows) {
            const QImage image = d.capture.copy(window);
            benchmark::DoNotOptimize(readSlot(image, Size {double(window.width()), double(window.height())}));
        }
    }
}
BENCHMARK(firstReading)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void readingAgainstReferences(benchmark::State& state)
{
    const Desktop& d = desktop();
    const auto signatures = referenceSignatures(d.references);
    for (auto _ : state) {
        for (const QRect& window : d.windows) {
            const QImage image = d.capture.copy(window);
            benchmark::DoNotOptimize(identify(image, signatures, window.width(), window.height()));
        }
    }
}
BENCHMARK(readingAgainstReferences)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void referenceSignaturesOfNineTiles(benchmark::State& state)
{
    const Desktop& d = desktop();
    for (auto _ : state)
        benchmark::DoNotOptimize(referenceSignatures(d.references));
}
BENCHMARK(referenceSignaturesOfNineTiles)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
