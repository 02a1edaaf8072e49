// Each kind of content picture at its pixel budget, decoded as its readers
// decode it, in the shapes that cost a decoder most
// (tests/content/costly-picture-shapes.h). The yardsticks, measured in the
// same run: the plain square at the budget ("square"), and a picture of the
// whole budget in one row, which a kind could declare before each had a
// longest side, decoded unjudged. Counter "peak_MiB" is the most heap the
// decode held at once on its thread (tests/support/allocation-meter.h),
// output included; "made_MiB" is the picture it made. A packed sprite sheet is streamed into its frames
// at its own budget, as wide as a sheet may be.
#include "content/content-file-limits.h"
#include "content/png-picture.h"
#include "stage/sprite-frame-store.h"
#include "tests/content/costly-picture-shapes.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/temp-dir.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace pellowmar;
namespace fs = std::filesystem;

constexpr double mebibyte = 1 << 20;

void decodeAtBudget(
    benchmark::State& state, const test::PictureReading& reading, const test::CostlyPictureShape& shape)
{
    const std::string& bytes = test::costlyPicture(shape, reading.kind);
    const test::TempDir dir;
    const fs::path file = dir.write("picture", bytes);
    const QByteArray data = QByteArray::fromStdString(bytes);
    std::size_t peak = 0;
    std::size_t made = 0;
    for (auto _ : state) {
        test::AllocationMeter meter;
        QImage image = reading.decode(file, data);
        peak = std::max(peak, meter.peakBytes());
        made = std::size_t(image.sizeInBytes());
        if (image.isNull())
            state.SkipWithError("the picture did not decode");
        benchmark::DoNotOptimize(image);
    }
    state.counters["peak_MiB"] = double(peak) / mebibyte;
    state.counters["made_MiB"] = double(made) / mebibyte;
    state.counters["file_KiB"] = double(bytes.size()) / 1024;
}

// The yardstick of the side limits: a picture of the whole budget in one
// row, which no kind may declare any more, handed to the PNG decoder as if
// it had been judged by its pixels alone, and made into a thumbnail.
void oneRowUnjudged(benchmark::State& state)
{
    const std::string bytes = test::blankPng(std::uint32_t(maxScenePicturePixels), 1);
    std::size_t peak = 0;
    for (auto _ : state) {
        test::AllocationMeter meter;
        PngBytesSource source(bytes);
        QImage image = decodePngPicture(source, QSize(int(maxScenePicturePixels), 1), QSize(768, 1));
        peak = std::max(peak, meter.peakBytes());
        benchmark::DoNotOptimize(image);
    }
    state.counters["peak_MiB"] = double(peak) / mebibyte;
    state.counters["file_KiB"] = double(bytes.size()) / 1024;
}

// A packed sheet at its budget, as wide as a sheet may be, streamed into
// frames of 512 x 512 along its first rows: the decoder's rows and the
// frames' bands, never the sheet.
void packedSheetAtBudget(benchmark::State& state)
{
    const auto width = std::uint32_t(maxSpriteSheetSide);
    const auto height = std::uint32_t(maxSpriteSheetPixels / maxSpriteSheetSide);
    test::TempDir dir;
    const fs::path sheet = dir.write("sheet.png", test::blankPng(width, height, 8, 6));
    std::vector<SpriteRect> rects;
    for (std::int64_t x = 0; x + 512 <= width; x += 512)
        rects.push_back({x, 0, 512, 512});
    const SpriteSheetInfo info {width, height, QImage::Format_ARGB32};
    std::size_t peak = 0;
    for (auto _ : state) {
        test::AllocationMeter meter;
        std::shared_ptr<SpriteFrameStore> store = SpriteFrameStore::create(sheet, info, rects);
        peak = std::max(peak, meter.peakBytes());
        benchmark::DoNotOptimize(store);
    }
    state.counters["peak_MiB"] = double(peak) / mebibyte;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    for (const test::PictureReading& reading : test::pictureReadings()) {
        for (const test::CostlyPictureShape& shape : test::costlyPictureShapes()) {
            if (shape.jpeg && !reading.takesJpeg)
                continue;
            benchmark::RegisterBenchmark((std::string(reading.name) + "/" + shape.name).c_str(),
                [&reading, &shape](benchmark::State& state) { decodeAtBudget(state, reading, shape); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    benchmark::RegisterBenchmark("yardstick/oneRowOfTheWholeBudgetUnjudged", oneRowUnjudged)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("packedSheet/widest", packedSheetAtBudget)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
