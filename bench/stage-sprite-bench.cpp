// Sprite sheet decoding and frame storage on a large generated sheet: an
// 8192 x 4096 RGBA sheet of 128 frames of 512 x 512, written by libpng (Qt's
// writer) so that every reader sees a file from a standard encoder.
//
// Decoding, three readers of the same file, each named for what it does:
// - DecodeRows_ours: our streaming decoder, one row at a time, the whole
//   image never in memory (container and CRC checks included).
// - DecodeRows_libpng: the like-for-like reference, libpng reading row by row
//   into one row buffer (built when libpng's headers are installed).
// - DecodeWholeImage_qt: QImageReader building the whole 128 MiB image. Not a
//   like comparison: it shows what streaming saves in memory and allocation,
//   not a faster inflate.
//
// - LoadSprites: a whole sprite folder load over that sheet; the counters give
//   the peak of heap bytes in use during the load, the size of the decoded
//   sheet and the peak as a percentage of it (the goal: under 25).
// - RebuildFrameOnCacheMiss: one 512 x 512 frame rebuilt from its cell; the
//   frames are visited in turn, more than the decoded-frame cache holds, so
//   every request misses.
#include "stage/decoded-sprite-frames.h"
#include "stage/sprite-frame-store.h"
#include "stage/sprite-hero-loader.h"
#include "stage/sprite-png-decoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>

#include <benchmark/benchmark.h>

#if PELLOWMAR_BENCH_LIBPNG
#include <png.h>

#include <csetjmp>
#include <cstdio>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>

// Heap accounting for the peak-memory figure: every allocation of the process
// passes through these wrappers over glibc's own functions.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long long> heapInUse {0};
std::atomic<long long> heapPeak {0};

void note(void* p)
{
    if (!p)
        return;
    const long long now = heapInUse += static_cast<long long>(malloc_usable_size(p));
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}
void unnote(void* p)
{
    if (p)
        heapInUse -= static_cast<long long>(malloc_usable_size(p));
}
} // namespace

extern "C" {
void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    note(p);
    return p;
}
void free(void* p)
{
    unnote(p);
    __libc_free(p);
}
void* calloc(size_t n, size_t size)
{
    void* p = __libc_calloc(n, size);
    note(p);
    return p;
}
void* realloc(void* old, size_t size)
{
    unnote(old);
    void* p = __libc_realloc(old, size);
    note(p ? p : (size == 0 ? nullptr : old));
    return p;
}
void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    note(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

namespace fs = std::filesystem;
using namespace pellowmar;

constexpr int sheetWidth = 8192;
constexpr int sheetHeight = 4096;
constexpr int cell = 512;
constexpr int columns = sheetWidth / cell;
constexpr int rows = sheetHeight / cell;

struct Fixture {
    fs::path folder;
    fs::path sheet;
    std::vector<SpriteRect> rects;
};

// Each frame is a shaded figure with a pattern on a transparent ground, so the
// cells trim and compress as character frames do.
const Fixture& fixture()
{
    static const Fixture made = [] {
        Fixture f;
        f.folder = fs::temp_directory_path() / "pellowmar-stage-bench";
        fs::create_directories(f.folder);
        f.sheet = f.folder / "sheet.png";
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                f.rects.push_back({c * cell, r * cell, cell, cell});
        if (!fs::exists(f.sheet)) {
            QImage image(sheetWidth, sheetHeight, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < rows * columns; ++i) {
                const QRectF box(f.rects[i].x + 60 + i % 7 * 5, f.rects[i].y + 40, 380 - i % 5 * 9, 430);
                QRadialGradient gradient(box.center(), box.width() / 2);
                gradient.setColorAt(0, QColor::fromHsv(i * 37 % 360, 160, 240));
                gradient.setColorAt(1, QColor::fromHsv(i * 53 % 360, 220, 90, 200));
                painter.setBrush(gradient);
                painter.setPen(QPen(QColor(20, 20, 30), 4));
                painter.drawEllipse(box);
                for (int s = 0; s < 24; ++s)
                    painter.drawLine(box.topLeft() + QPointF(s * 15, 80), box.center() + QPointF(s * 3 - 36, s * 7));
            }
            painter.end();
            QImageWriter writer(QString::fromStdString(f.sheet.string()), "png");
            if (!writer.write(image))
                std::abort();
        }
        return f;
    }();
    return made;
}

void writeFolder(const Fixture& f)
{
    std::string layout, animation, registration;
    for (int i = 0; i < rows * columns; ++i) {
        const auto& r = f.rects[i];
        layout += (i ? "," : "") + std::string("{\"x\":") + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y)
            + ",\"w\":512,\"h\":512}";
        registration += (i ? "," : "") + std::string("{\"anchor\":[0.5,1],\"displayScale\":1}");
    }
    animation = "{\"frames\":" + std::to_string(rows * columns) + ",\"fps\":24,\"loop\":true}";
    std::ofstream(f.folder / "manifest.json")
        << "{\"sprite_sheet_alpha\":\"sheet.png\",\"frame_layout\":{\"sheetWidth\":8192,\"sheetHeight\":4096,"
           "\"rows\":{\"all\":["
        << layout << "]}},\"animation\":{\"rows\":{\"all\":" << animation << "}}}";
    std::ofstream(f.folder / "registration.json")
        << "{\"landingOffset\":0,\"rows\":{\"all\":[" << registration << "]}}";
}

void DecodeRows_ours(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        decodePNG(f.sheet, sheetWidth, sheetHeight,
            [&](std::uint32_t, const std::uint8_t* bytes) { sum += bytes[sheetWidth * 2]; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * sheetWidth * sheetHeight * 4);
}
BENCHMARK(DecodeRows_ours)->Unit(benchmark::kMillisecond)->MinTime(3);

#if PELLOWMAR_BENCH_LIBPNG
// Reads the sheet with libpng's row reader (png_read_row) into one row buffer,
// touching each row as our decoder's caller does. False on a libpng error.
bool decodeRowsWithLibpng(const fs::path& path, std::uint64_t& sum)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(std::size_t(sheetWidth) * 4);
    // Set only after the last libpng call, and volatile, as it lives across
    // setjmp.
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        if (png_get_image_width(png, info) == png_uint_32(sheetWidth)
            && png_get_image_height(png, info) == png_uint_32(sheetHeight)
            && png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA) {
            for (int y = 0; y < sheetHeight; ++y) {
                png_read_row(png, row.data(), nullptr);
                sum += row[std::size_t(sheetWidth) * 2];
            }
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

void DecodeRows_libpng(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        if (!decodeRowsWithLibpng(f.sheet, sum))
            state.SkipWithError("libpng could not read the sheet");
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * sheetWidth * sheetHeight * 4);
}
BENCHMARK(DecodeRows_libpng)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

void DecodeWholeImage_qt(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(f.sheet.string()));
        reader.setAllocationLimit(1024);
        QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("Qt could not read the sheet");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * sheetWidth * sheetHeight * 4);
}
BENCHMARK(DecodeWholeImage_qt)->Unit(benchmark::kMillisecond)->MinTime(3);

void LoadSprites(benchmark::State& state)
{
    const Fixture& f = fixture();
    writeFolder(f);
    long long peak = 0;
    std::size_t stored = 0;
    for (auto _ : state) {
        const long long before = heapInUse.load();
        heapPeak = before;
        auto hero = loadSpriteHero(f.folder / "manifest.json", {"all"});
        peak = std::max(peak, heapPeak.load() - before);
        stored = hero->clips.at("all").frameCount();
        benchmark::DoNotOptimize(hero);
    }
    const double decodedSheet = double(sheetWidth) * sheetHeight * 4;
    state.counters["peakHeapMiB"] = double(peak) / (1 << 20);
    state.counters["decodedSheetMiB"] = decodedSheet / (1 << 20);
    state.counters["peakPercentOfSheet"] = 100 * double(peak) / decodedSheet;
    state.counters["frames"] = double(stored);
}
BENCHMARK(LoadSprites)->Unit(benchmark::kMillisecond)->MinTime(3);

void RebuildFrameOnCacheMiss(benchmark::State& state)
{
    const Fixture& f = fixture();
    const auto store = SpriteFrameStore::create(f.sheet, {sheetWidth, sheetHeight, QImage::Format_ARGB32}, f.rects);
    std::int64_t next = 0;
    for (auto _ : state) {
        QImage frame = store->image(next);
        benchmark::DoNotOptimize(frame.constBits());
        next = (next + 1) % std::int64_t(store->cells().size());
    }
    state.counters["storedMiB"] = double(store->storedBytes()) / (1 << 20);
}
BENCHMARK(RebuildFrameOnCacheMiss)->Unit(benchmark::kMicrosecond)->MinTime(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
