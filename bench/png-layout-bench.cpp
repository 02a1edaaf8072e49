// What a PNG costs to read by its bytes, whatever its chunks: the same file
// size read as empty chunks, as one chunk, and as image data cut into
// one-byte chunks, by the readers that meet such files at their limits:
// - Check / Thumbnail: the portrait check and a scene's thumbnail of 768
//   pixels, on a picture of about 60 MB: a 256 x 256 picture and 60 MB of
//   empty ancillary chunks (EmptyChunks), or of one ancillary chunk
//   (OneChunk); and a noise picture whose 4.6 MB of image data comes in
//   one-byte IDAT chunks, 60 MB in all (OneByteImageData), against the same
//   data in one IDAT chunk (ImageDataInOneChunk).
// - SheetRows: a sprite sheet of 1024 x 1024 streamed into rows by the
//   sheet's reader, grown to the sheet limit of 256 MiB by empty chunks
//   (EmptyChunks) or by one chunk (OneChunk); SheetHeader: its size and pixel
//   format as the platform's decoder reads them, for the sprite loader.
// The files are written once into a temporary folder, which goes at the end.
#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "stage/sprite-png-decoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace pellowmar;

std::string bigEndian32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string& type, const std::string& data)
{
    std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return bigEndian32(std::uint32_t(data.size())) + body + bigEndian32(std::uint32_t(crc));
}

struct Image {
    std::string header; // signature and IHDR
    std::string stream; // the deflate stream of its rows
};

// An 8-bit RGBA picture: a gradient that deflates small, or noise that does
// not.
Image imageOf(std::uint32_t width, std::uint32_t height, bool noise)
{
    std::string rows;
    rows.reserve(std::size_t(height) * (4 * width + 1));
    std::uint64_t state = 88172645463325252ull;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows += '\0';
        for (std::uint32_t x = 0; x < 4 * width; ++x) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            rows += noise ? char(state) : char((x + y) & 0xff);
        }
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
        uLong(rows.size()), noise ? 0 : 6);
    stream.resize(size);
    const std::string ihdr = bigEndian32(width) + bigEndian32(height) + std::string {8, 6, 0, 0, 0};
    return {"\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr), stream};
}

enum class Layout { emptyChunks, oneChunk, oneByteImageData, imageDataInOneChunk };

class Files {
public:
    Files()
    {
        std::string pattern = (fs::temp_directory_path() / "png-layout-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
    }
    ~Files() { fs::remove_all(folder_); }

    // The file of `layout` at about `size` bytes around a picture of `side`.
    const fs::path& file(Layout layout, std::size_t size, std::uint32_t side)
    {
        const std::string name = std::to_string(int(layout)) + "-" + std::to_string(size) + "-" + std::to_string(side);
        auto found = files_.find(name);
        if (found != files_.end())
            return found->second;
        const fs::path path = folder_ / (name + ".png");
        std::ofstream out(path, std::ios::binary);
        const bool noise = layout == Layout::oneByteImageData || layout == Layout::imageDataInOneChunk;
        const Image image = imageOf(side, side, noise);
        out << image.header;
        const std::string end = chunk("IEND", "");
        switch (layout) {
        case Layout::emptyChunks: {
            const std::string empty = chunk("prVt", "");
            const std::size_t count = (size - image.header.size() - image.stream.size() - 24) / empty.size();
            std::string block;
            for (int i = 0; i < 4096; ++i)
                block += empty;
            for (std::size_t i = 0; i < count / 4096; ++i)
                out << block;
            for (std::size_t i = 0; i < count % 4096; ++i)
                out << empty;
            out << chunk("IDAT", image.stream);
            break;
        }
        case Layout::oneChunk:
            out << chunk("prVt", std::string(size - image.header.size() - image.stream.size() - 36, 'x'));
            out << chunk("IDAT", image.stream);
            break;
        case Layout::oneByteImageData:
            for (const char byte : image.stream)
                out << chunk("IDAT", std::string(1, byte));
            break;
        case Layout::imageDataInOneChunk:
            out << chunk("IDAT", image.stream);
            break;
        }
        out << end;
        out.close();
        return files_.emplace(name, path).first->second;
    }

private:
    fs::path folder_;
    std::map<std::string, fs::path> files_;
};

Files& files()
{
    static Files made;
    return made;
}

constexpr std::size_t pictureSize = 60'000'000;
// A noise picture whose stored image data, at 13 bytes a byte in one-byte
// chunks, makes a file of about 60 MB.
constexpr std::uint32_t noiseSide = 1070;

const fs::path& pictureOf(Layout layout)
{
    return layout == Layout::oneByteImageData || layout == Layout::imageDataInOneChunk
        ? files().file(layout, 0, noiseSide)
        : files().file(layout, pictureSize, 256);
}

void withBytes(benchmark::State& state, const fs::path& file)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
    state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}

void Check(benchmark::State& state, Layout layout)
{
    const fs::path& file = pictureOf(layout);
    for (auto _ : state) {
        if (!pictureDecodes(file, ContentPictureKind::portrait))
            state.SkipWithError("the picture does not decode");
    }
    withBytes(state, file);
}

void Thumbnail(benchmark::State& state, Layout layout)
{
    const fs::path& file = pictureOf(layout);
    for (auto _ : state) {
        if (readPictureThumbnail(file, ContentPictureKind::scenePicture, 768).isNull())
            state.SkipWithError("no thumbnail");
    }
    withBytes(state, file);
}

void SheetRows(benchmark::State& state, Layout layout)
{
    constexpr std::uint32_t side = 1024;
    const fs::path& file = files().file(layout, maxSpriteSheetBytes, side);
    for (auto _ : state) {
        std::uint64_t rows = 0;
        decodePNG(file, side, side, [&rows](std::uint32_t, const std::uint8_t*) { ++rows; });
        benchmark::DoNotOptimize(rows);
    }
    withBytes(state, file);
}

// The sheet's size and pixel format as the platform's decoder reads them,
// which the sprite loader asks for before the rows stream.
void SheetHeader(benchmark::State& state, Layout layout)
{
    const fs::path& file = files().file(layout, maxSpriteSheetBytes, 1024);
    for (auto _ : state) {
        if (!readPictureInfo(file, ContentPictureKind::spriteSheet))
            state.SkipWithError("no header");
    }
    withBytes(state, file);
}

BENCHMARK_CAPTURE(Check, EmptyChunks, Layout::emptyChunks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, OneChunk, Layout::oneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, OneByteImageData, Layout::oneByteImageData)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Check, ImageDataInOneChunk, Layout::imageDataInOneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnail, EmptyChunks, Layout::emptyChunks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnail, OneChunk, Layout::oneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnail, OneByteImageData, Layout::oneByteImageData)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnail, ImageDataInOneChunk, Layout::imageDataInOneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetRows, EmptyChunks, Layout::emptyChunks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetRows, OneChunk, Layout::oneChunk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetHeader, EmptyChunks, Layout::emptyChunks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SheetHeader, OneChunk, Layout::oneChunk)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
