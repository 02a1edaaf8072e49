// What cutting the stage window to its picture costs the app per presented
// frame where no compositing manager runs: the painted outline of the changed
// area, and the window's cut brought up to date with it. A performer about
// 90 x 120 points walks across a 3x3 stage of small widgets (524 points
// square); the changed area is its old and new place together.
#include "platform/painted-shape.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace pellowmar;

QImage stageWithPerformer(double scale, QPointF at)
{
    const int side = int(524 * scale);
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    // Head, body and legs with smoothed edges and a see-through shadow.
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(QRectF(at.x() - 10, at.y() + 110, 110, 14));
    painter.setBrush(QColor(230, 190, 160));
    painter.drawEllipse(QRectF(at.x() + 25, at.y(), 40, 40));
    painter.setBrush(QColor(200, 60, 70));
    painter.drawRoundedRect(QRectF(at.x() + 15, at.y() + 38, 60, 50), 12, 12);
    painter.setBrush(QColor(230, 230, 220));
    painter.drawRect(QRectF(at.x() + 25, at.y() + 86, 14, 34));
    painter.drawRect(QRectF(at.x() + 52, at.y() + 86, 14, 34));
    return picture;
}

void outlineOfChangedArea(benchmark::State& state)
{
    const double scale = double(state.range(0));
    const std::array<QImage, 2> frames {stageWithPerformer(scale, {200, 300}), stageWithPerformer(scale, {206, 300})};
    const QRect changed = QRectF(195 * scale, 295 * scale, 125 * scale, 135 * scale).toAlignedRect();
    QRegion shape = paintedRegion(frames[0], frames[0].rect());
    std::size_t frame = 0;
    for (auto _ : state) {
        frame = 1 - frame;
        QRegion next = shape.subtracted(changed).united(paintedRegion(frames[frame], changed));
        benchmark::DoNotOptimize(next != shape);
        shape = std::move(next);
        int rectangles = 0;
        for (const QRect& r : shape)
            rectangles += r.width() > 0;
        benchmark::DoNotOptimize(rectangles);
    }
    state.counters["rectangles"] = double(shape.rectCount());
}

void shownPixelsOfChangedArea(benchmark::State& state)
{
    const double scale = double(state.range(0));
    const QImage picture = stageWithPerformer(scale, {200, 300});
    const QRect changed = QRectF(195 * scale, 295 * scale, 125 * scale, 135 * scale).toAlignedRect();
    std::vector<std::uint32_t> out(std::size_t(changed.width()));
    for (auto _ : state) {
        for (int y = changed.top(); y <= changed.bottom(); ++y) {
            copyAsShaped(reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y)) + changed.left(), out.data(),
                changed.width());
            benchmark::DoNotOptimize(out.data());
        }
    }
}

// The whole window's outline, as after a compositing manager stopped.
void outlineOfWholeWindow(benchmark::State& state)
{
    const double scale = double(state.range(0));
    const QImage picture = stageWithPerformer(scale, {200, 300});
    for (auto _ : state)
        benchmark::DoNotOptimize(paintedRegion(picture, picture.rect()).rectCount());
}

} // namespace

BENCHMARK(outlineOfChangedArea)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(shownPixelsOfChangedArea)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(outlineOfWholeWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
