// What a picture file costs its readers follows its bytes, not how they are
// laid out: each of the costliest layouts we know of, at about a megabyte,
// goes through every reader of its kind of picture (the install check's
// header, the portrait check, a scene's thumbnail, a patch or prop picture,
// the sheet's header and its streamed rows, a portrait of the web site from
// its bytes), and each reading takes about as many reads of the file and as
// much memory as the same reader of a plain file of that size. A JPEG made
// of segments by the million (empty comments, empty EXIF segments, one-byte
// comments) goes through every reader at its kind's file limit: the reads
// follow its bytes, the memory the plain file's. The memory is the
// allocation meter's, the reads the read counter's; how long a layout takes
// is the benchmarks' (bench/jpeg-layout-bench.cpp), though a decoder whose
// work grew with the square of their number would not end here.
#include "content/content-picture.h"
#include "stage/sprite-png-decoder.h"

#include "base/file.h"
#include "content/content-file-limits.h"
#include "content/picture-budget.h"
#include "content/picture-header.h"
#include "tests/content/picture-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/file-read-counter.h"
#include "tests/support/temp-dir.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::pngChunk;

constexpr std::size_t fileSize = std::size_t(1) << 20;

// --- PNG layouts --------------------------------------------------------------

// Noise, which deflate cannot make smaller: a file of it is as large as its
// samples.
std::uint32_t noise(std::uint32_t x, std::uint32_t y, int channel)
{
    std::uint64_t z = (std::uint64_t(x) << 32) ^ (std::uint64_t(y) << 8) ^ std::uint64_t(channel);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return std::uint32_t(z ^ (z >> 31));
}

std::string noiseRows(std::uint32_t width, std::uint32_t height, const test::PngFormat& format)
{
    const std::uint32_t largest = (1u << format.depth) - 1;
    return test::buildPngOf(width, height, format,
        [largest](std::uint32_t x, std::uint32_t y, int channel) { return std::uint16_t(noise(x, y, channel) & largest); },
        format.colour == 3 ? std::vector<std::string> {pngChunk("PLTE", std::string(768, '\x5a'))}
                           : std::vector<std::string> {},
        {0, 1, 2, 3, 4});
}

// The chunks of a file as they come, whole.
std::vector<std::string> chunksOf(const std::string& png)
{
    std::vector<std::string> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint8_t(png[at + 1]) << 16)
            | (std::uint8_t(png[at + 2]) << 8) | std::uint8_t(png[at + 3]);
        chunks.push_back(png.substr(at, 12 + length));
        at += 12 + length;
    }
    return chunks;
}

// `png` with `filler` repeated before its first IDAT (or, with `inRun`,
// right after it) until the file is about `fileSize` long.
std::string grownWith(const std::string& png, const std::string& filler, bool inRun = false)
{
    std::string file = test::pngSignature();
    const std::vector<std::string> chunks = chunksOf(png);
    const std::size_t room = fileSize > png.size() ? fileSize - png.size() : 0;
    std::string fill;
    fill.reserve(room + filler.size());
    while (fill.size() + filler.size() <= room)
        fill += filler;
    bool placed = false;
    for (const std::string& chunk : chunks) {
        const bool idat = chunk.compare(4, 4, "IDAT") == 0;
        if (idat && !placed && !inRun) {
            file += fill;
            placed = true;
        }
        file += chunk;
        if (idat && !placed && inRun) {
            file += fill;
            placed = true;
        }
    }
    return file;
}

const test::PngFormat rgba {8, 6, false};

struct Layout {
    const char* name;
    // The file at about `size` bytes, where the layout is made at each
    // kind's file limit; else at about a megabyte, whatever it is asked.
    std::function<std::string(std::size_t size)> make;
    bool sheetFormat; // 8-bit RGBA, not interlaced: the sheet's rows stream
    // The plain file of that size it is held to, when not the plain file of
    // its format.
    std::function<std::string()> yardstick = nullptr;
    bool atFileLimit = false;
};

// The yardstick: about a megabyte of image data, stored, in one chunk.
std::string plainPng()
{
    return noiseRows(512, 511, rgba);
}

std::vector<Layout> pngLayouts()
{
    const auto small = [] { return noiseRows(64, 64, rgba); };
    return {
        {"plain", [](std::size_t) { return plainPng(); }, true},
        {"emptyChunksBeforeTheImage", [small](std::size_t) { return grownWith(small(), pngChunk("prVt", "")); }, true},
        {"emptyImageDataChunks", [small](std::size_t) { return grownWith(small(), pngChunk("IDAT", ""), true); }, true},
        {"oneByteImageDataChunks",
            [](std::size_t) {
                const std::string png = noiseRows(144, 144, rgba);
                const std::vector<std::string> chunks = chunksOf(png);
                std::string stream;
                for (const std::string& chunk : chunks) {
                    if (chunk.compare(4, 4, "IDAT") == 0)
                        stream += chunk.substr(8, chunk.size() - 12);
                }
                std::string file = test::pngSignature() + chunks.front();
                for (const std::string& idat : test::idatChunks(stream, stream.size()))
                    file += idat;
                return file + pngChunk("IEND", "");
            },
            true},
        {"manyTextChunks", [small](std::size_t) { return grownWith(small(), pngChunk("tEXt", std::string("k\0v", 3))); }, true},
        {"manyCompressedTextChunks",
            [small](std::size_t) {
                return grownWith(
                    small(), pngChunk("zTXt", std::string("k\0\0", 3) + test::deflate(std::string(65536, '\0'), 9)));
            },
            true},
        // The sheet's strict reading refuses it at the first.
        {"manyDamagedAncillaryChunks",
            [small](std::size_t) { return grownWith(small(), test::pngChunkWithCrc("tEXt", "x", 0)); }, false},
        {"manyTransparencyChunks",
            [](std::size_t) {
                return grownWith(noiseRows(64, 64, {8, 3, false}), pngChunk("tRNS", std::string(256, '\x7f')));
            },
            false},
        {"oneHugeAncillaryChunk",
            [small](std::size_t) { return grownWith(small(), pngChunk("prVt", std::string(fileSize - 20000, 'h'))); }, true},
        {"interlaced", [](std::size_t) { return noiseRows(512, 511, {8, 6, true}); }, false},
        {"palette", [](std::size_t) { return noiseRows(1024, 1023, {8, 3, false}); }, false},
        {"sixteenBits", [](std::size_t) { return noiseRows(256, 511, {16, 6, false}); }, false},
    };
}

// --- JPEG layouts -------------------------------------------------------------

std::string realJpeg(int side, bool progressive = false)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, noise(std::uint32_t(x), std::uint32_t(y), 0) | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
}

// `jpeg` with `segment` repeated right after its start marker until the file
// is about `size` long.
std::string jpegGrownWith(const std::string& jpeg, const std::string& segment, std::size_t size = fileSize)
{
    const std::size_t fillBytes = (size - jpeg.size()) / segment.size() * segment.size();
    std::string fill = segment;
    fill.reserve(fillBytes);
    // Doubled, then topped up: tens of millions of segments in a moment.
    while (fill.size() * 2 <= fillBytes)
        fill += fill;
    fill.append(fill, 0, fillBytes - fill.size());
    return jpeg.substr(0, 2) + fill + jpeg.substr(2);
}

// A JPEG of segments by the million, at the file limit of the kind read.
Layout segmentCount(const char* name, std::string segment)
{
    return {name, [segment](std::size_t size) { return jpegGrownWith(realJpeg(64), segment, size); }, false, nullptr,
        true};
}

std::vector<Layout> jpegLayouts()
{
    return {
        {"plainJpeg", [](std::size_t) { return realJpeg(710); }, false},
        segmentCount("emptyComments", std::string("\xFF\xFE\x00\x02", 4)),
        segmentCount("emptyExifSegments", std::string("\xFF\xE1\x00\x02", 4)),
        segmentCount("oneByteComments", std::string("\xFF\xFE\x00\x03" "c", 5)),
        {"fillBytes", [](std::size_t) { return jpegGrownWith(realJpeg(64), "\xFF"); }, false},
        {"mostScansAllowed",
            [](std::size_t) {
                test::JpegShape shape;
                // As many pixels as the plain file's: a progressive
                // decoder holds the whole picture's coefficients, whatever
                // the layout.
                shape.width = 710;
                shape.height = 710;
                shape.moreScans = maxPictureScans - 1;
                return jpegGrownWith(test::emptyJpeg(shape), std::string("\xFF\xFE\xFF\xFF", 4) + std::string(65533, 'c'));
            },
            false, [] { return realJpeg(820, true); }},
    };
}

// --- Readers --------------------------------------------------------------

struct Reader {
    const char* name;
    ContentPictureKind kind;
    // Given the file, the size it declares and, for a reader of bytes, the
    // file's bytes, read before it starts as a download would hold them.
    std::function<void(const fs::path& file, QSize size, const QByteArray& bytes)> read;
    bool png = true;
    bool jpeg = false;
    bool sheetOnly = false;
    // Reads only what a picture declares: of a PNG, what its chunks before
    // the image data say, of a JPEG its markers for its scans, a piece of
    // the file at a time, holding none of it.
    bool headerOnly = false;
    bool fromBytes = false;
};

std::vector<Reader> readers()
{
    using Kind = ContentPictureKind;
    return {
        {"installCheckHeader", Kind::scenePicture,
            [](const fs::path& file, QSize, const QByteArray&) { budgetedPictureFileHeader(file, Kind::scenePicture); },
            true, true, false, true},
        {"portraitCheck", Kind::portrait,
            [](const fs::path& file, QSize, const QByteArray&) { pictureDecodes(file, Kind::portrait); }, true, true},
        {"portraitThumbnail", Kind::portrait,
            [](const fs::path& file, QSize, const QByteArray&) { readPictureThumbnail(file, Kind::portrait, 480); },
            false, true},
        {"sceneThumbnail", Kind::scenePicture,
            [](const fs::path& file, QSize, const QByteArray&) {
                EXPECT_FALSE(readPictureThumbnail(file, Kind::scenePicture, 768).isNull());
            },
            true, true},
        {"scenePictureCheck", Kind::scenePicture,
            [](const fs::path& file, QSize, const QByteArray&) { pictureDecodes(file, Kind::scenePicture); }, false,
            true},
        {"sceneHeaderAndFormat", Kind::scenePicture,
            [](const fs::path& file, QSize, const QByteArray&) { EXPECT_TRUE(readPictureInfo(file, Kind::scenePicture)); },
            false, true},
        {"sitePortraitOnItsCard", Kind::sitePortrait,
            [](const fs::path&, QSize, const QByteArray& bytes) {
                EXPECT_FALSE(decodePictureToFit(bytes, Kind::sitePortrait, QSize(472, 176)).isNull());
            },
            false, true, false, false, true},
        {"patchOrPropPicture", Kind::spritePart,
            [](const fs::path& file, QSize, const QByteArray&) { readPicture(file, Kind::spritePart); }},
        {"sheetHeader", Kind::spriteSheet,
            [](const fs::path& file, QSize, const QByteArray&) { EXPECT_TRUE(readPictureInfo(file, Kind::spriteSheet)); },
            true, false, false, true},
        {"sheetRows", Kind::spriteSheet,
            [](const fs::path& file, QSize size, const QByteArray&) {
                std::size_t rows = 0;
                decodePNG(file, size.width(), size.height(), [&rows](std::uint32_t, const std::uint8_t*) { ++rows; });
                EXPECT_EQ(rows, std::size_t(size.height()));
            },
            true, false, true},
    };
}

QSize declaredSize(const std::string& bytes)
{
    const std::optional<PictureHeader> header = readPictureHeader(bytes);
    return header ? QSize(int(header->width), int(header->height)) : QSize();
}

struct Cost {
    std::size_t reads = 0;
    std::size_t peakBytes = 0;
};

Cost costOf(const Reader& reader, const fs::path& file, const std::string& bytes)
{
    const QByteArray data = reader.fromBytes ? QByteArray::fromStdString(bytes) : QByteArray();
    test::FileReadCounter counter(file);
    test::AllocationMeter meter;
    try {
        reader.read(file, declaredSize(bytes), data);
    } catch (const std::exception& error) {
        ADD_FAILURE() << reader.name << " threw " << error.what();
    }
    return {counter.reads(), meter.peakBytes()};
}

struct Case {
    Layout layout;
    bool jpeg;
};
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.layout.name;
}

class PictureLayoutCost : public testing::TestWithParam<Case> { };

TEST_P(PictureLayoutCost, EveryReaderPaysForTheBytesNotTheirLayout)
{
    ASSERT_TRUE(test::AllocationMeter::available()) << "the allocation meter counts nothing in this build";
    const Case& c = GetParam();
    test::TempDir dir;
    const std::string plain = c.layout.yardstick ? c.layout.yardstick() : c.jpeg ? realJpeg(710) : plainPng();
    ASSERT_GT(plain.size(), fileSize * 9 / 10);
    const fs::path yardstick = dir.write("plain", plain);
    // The layout at each size it is read at, made once.
    std::map<std::size_t, std::string> made;

    for (const Reader& reader : readers()) {
        if (!(c.jpeg ? reader.jpeg : reader.png) || (reader.sheetOnly && !c.layout.sheetFormat))
            continue;
        SCOPED_TRACE(reader.name);
        const std::size_t size = c.layout.atFileLimit ? pictureFileLimit(reader.kind) : fileSize;
        auto found = made.find(size);
        if (found == made.end()) {
            made.clear();
            found = made.emplace(size, c.layout.make(size)).first;
        }
        const std::string& bytes = found->second;
        ASSERT_GT(bytes.size(), size * 9 / 10);
        ASSERT_LT(bytes.size(), size * 12 / 10);
        const fs::path file = dir.write("layout", bytes);
        const std::size_t blocks = (bytes.size() + FileInput::blockBytes - 1) / FileInput::blockBytes;

        const Cost plainCost = costOf(reader, yardstick, plain);
        const Cost cost = costOf(reader, file, bytes);
        // A block a system call, and a few more to open and to find the end.
        // A JPEG is read through once for its scans before its decoder reads
        // it again, rather than held whole between the two. Bytes are read
        // before the reader starts.
        const std::size_t passes = reader.fromBytes ? 0 : c.jpeg && !reader.headerOnly ? 2 : 1;
        EXPECT_LE(cost.reads, passes * (blocks + 4));
        // What the layout makes may be up to four times the plain file's
        // picture (a palette file of a megabyte holds four times the
        // pixels), and the reader's own pieces come on top.
        EXPECT_LE(cost.peakBytes, 4 * plainCost.peakBytes + (256 << 10))
            << "the plain file's reading took " << plainCost.peakBytes;
        if (reader.headerOnly) {
            EXPECT_LE(cost.peakBytes, std::size_t(256) << 10);
        }
        std::cout << "[ cost     ] " << c.layout.name << " " << reader.name << " at " << (bytes.size() >> 10)
                  << " KiB: " << cost.reads << " reads, " << cost.peakBytes / 1024 << " KiB (plain "
                  << plainCost.reads << ", " << plainCost.peakBytes / 1024 << " KiB)\n";
    }
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (Layout& layout : pngLayouts())
        all.push_back({std::move(layout), false});
    for (Layout& layout : jpegLayouts())
        all.push_back({std::move(layout), true});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictureLayoutCost, testing::ValuesIn(cases()),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.layout.name); });

} // namespace
} // namespace pellowmar
