// Our PNG decoding of content pictures on every pixel format PNG has, plain
// and interlaced, at odd sizes, whole and as thumbnails: whole, it is the
// picture the file stores, rounded to 8 bits a channel and premultiplied;
// as a thumbnail, that picture averaged over the area each output pixel
// covers. Both are worked out here from the samples the file was written
// from, and the platform's decoder, given the same file, agrees with them.
// And a thumbnail is made without holding anything near the whole picture,
// whatever its bit depth.
#include "content/content-picture.h"

#include "tests/content/picture-comparison.h"
#include "tests/content/picture-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/temp-dir.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

struct FormatCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    test::PngFormat format;
    int longerSide = 0; // 0: the whole picture
    bool transparency = false; // a tRNS chunk: a grey or RGB key, or palette alphas
    ContentPictureKind kind = ContentPictureKind::scenePicture;
    // Palette images: 13 entries whatever the depth indexes, and 13 alphas.
    bool overlongPalette = false;
};
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

int channelsOf(const test::PngFormat& format)
{
    return format.colour == 2 ? 3 : format.colour == 4 ? 2 : format.colour == 6 ? 4 : 1;
}

std::uint32_t largestSample(const FormatCase& c)
{
    return (1u << c.format.depth) - 1;
}

// The entries the file's palette has, and those its depth can index.
int paletteEntries(const FormatCase& c)
{
    return c.overlongPalette ? 13 : int(std::min<std::uint32_t>(13, largestSample(c) + 1));
}
int usablePaletteEntries(const FormatCase& c)
{
    return int(std::min<std::uint32_t>(std::uint32_t(paletteEntries(c)), largestSample(c) + 1));
}

// Ramps in every direction, each channel its own, with blocks turned over so
// that hard edges fall inside the areas a thumbnail averages.
std::uint16_t sampleOf(const FormatCase& c, std::uint32_t x, std::uint32_t y, int channel)
{
    const std::uint32_t largest = largestSample(c);
    if (c.format.colour == 3)
        return std::uint16_t((x / 2 + y / 3 + (x * y) % 3) % std::uint32_t(usablePaletteEntries(c)));
    const bool alpha = (c.format.colour == 4 && channel == 1) || (c.format.colour == 6 && channel == 3);
    const std::uint32_t period = 61 + 17 * std::uint32_t(channel);
    const std::uint32_t phase = (x * (3 + std::uint32_t(channel)) + y * 5) % (2 * period);
    std::uint32_t value = (phase < period ? phase : 2 * period - phase) * largest / period;
    if (alpha)
        return std::uint16_t((x + y) % 40 < 8 ? largest : std::min(largest, value + largest / 3));
    if ((x / 7 + y / 5) % 4 == 0)
        value = largest - value;
    return std::uint16_t(value);
}

std::array<int, 4> paletteEntry(int i)
{
    return {i * 37 % 256, i * 91 % 256, 255 - i * 17 % 256, i % 4 == 0 ? 255 : i * 53 % 256};
}

// The pixel whose colour a grey or RGB key makes transparent.
constexpr std::uint32_t keyX = 4;

std::string bigEndian16(std::uint16_t value)
{
    return {char(value >> 8), char(value)};
}

std::string pngOf(const FormatCase& c)
{
    std::vector<std::string> before;
    if (c.format.colour == 3) {
        std::string palette;
        std::string alphas;
        for (int i = 0; i < paletteEntries(c); ++i) {
            const auto [r, g, b, a] = paletteEntry(i);
            palette += std::string {char(r), char(g), char(b)};
            alphas += char(a);
        }
        before.push_back(test::pngChunk("PLTE", palette));
        if (c.transparency)
            before.push_back(test::pngChunk("tRNS", alphas));
    } else if (c.transparency) {
        std::string key;
        for (int channel = 0; channel < channelsOf(c.format); ++channel)
            key += bigEndian16(sampleOf(c, keyX, 0, channel));
        before.push_back(test::pngChunk("tRNS", key));
    }
    return test::buildPngOf(c.width, c.height, c.format,
        [&c](std::uint32_t x, std::uint32_t y, int channel) { return sampleOf(c, x, y, channel); }, before);
}

// A stored sample as 8 bits: 16-bit samples rounded, narrower ones widened
// to the full range.
int eightBits(const FormatCase& c, std::uint32_t sample)
{
    if (c.format.depth == 16)
        return int(std::lround(sample / 257.0));
    return int(sample * 255 / largestSample(c));
}

// The picture the file stores, as a correct decoder gives it: alpha
// straight (ARGB32) or premultiplied. A palette's entries beyond what the
// depth indexes are dropped, and a tRNS longer than the palette says
// nothing, as in the platform's decoder.
QImage storedPicture(const FormatCase& c, bool premultiplied)
{
    QImage image(int(c.width), int(c.height),
        premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
    const bool paletteAlphas = c.transparency && paletteEntries(c) <= usablePaletteEntries(c);
    for (std::uint32_t y = 0; y < c.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < c.width; ++x) {
            const auto sample = [&](int channel) { return sampleOf(c, x, y, channel); };
            int r = 0, g = 0, b = 0, a = 255;
            switch (c.format.colour) {
            case 0:
            case 4:
                r = g = b = eightBits(c, sample(0));
                if (c.format.colour == 4)
                    a = eightBits(c, sample(1));
                else if (c.transparency && sample(0) == sampleOf(c, keyX, 0, 0))
                    a = 0;
                break;
            case 2:
            case 6:
                r = eightBits(c, sample(0));
                g = eightBits(c, sample(1));
                b = eightBits(c, sample(2));
                if (c.format.colour == 6)
                    a = eightBits(c, sample(3));
                else if (c.transparency && sample(0) == sampleOf(c, keyX, 0, 0)
                    && sample(1) == sampleOf(c, keyX, 0, 1) && sample(2) == sampleOf(c, keyX, 0, 2))
                    a = 0;
                break;
            case 3: {
                const auto entry = paletteEntry(sample(0));
                r = entry[0];
                g = entry[1];
                b = entry[2];
                a = paletteAlphas ? entry[3] : 255;
                break;
            }
            }
            const auto channel = [a, premultiplied](int v) {
                return std::uint32_t(premultiplied ? std::lround(v * a / 255.0) : v);
            };
            line[x] = (std::uint32_t(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    return image;
}

fs::path written(const test::TempDir& dir, const std::string& name, const std::string& bytes)
{
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
}

class PngDecoding : public testing::TestWithParam<FormatCase> { };

TEST_P(PngDecoding, GivesThePictureTheFileStoresAtTheSizeAsked)
{
    const FormatCase& c = GetParam();
    const std::string bytes = pngOf(c);
    test::TempDir dir;
    const fs::path file = written(dir, "picture.png", bytes);
    const QSize size = test::thumbnailSize(c.width, c.height, c.longerSide);
    const QImage stored = storedPicture(c, false);

    const QImage ours = c.longerSide > 0 ? readPictureThumbnail(file, c.kind, c.longerSide) : readPicture(file, c.kind);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.size(), size);
    if (size == stored.size()) {
        // As stored, alpha straight as the platform's decoder gives it.
        EXPECT_EQ(test::differenceOf(ours, stored).largest, 0);
    } else {
        // Exactly, but for a sum that falls halfway between two levels.
        EXPECT_LE(test::differenceOf(ours, test::areaAverage(storedPicture(c, true), size)).largest, 1);
    }
    // The same from bytes in memory.
    EXPECT_EQ(decodePicture(QByteArray::fromStdString(bytes), c.kind, c.longerSide), ours);

    // The platform's decoder reads the file as stored too, but for its own
    // rounding when it premultiplies (a level apart at most). It reads a
    // 16-bit RGB picture with a transparent colour wrongly (its channels out
    // of step), so that one is not held against it.
    if (c.format.depth == 16 && c.format.colour == 2 && c.transparency)
        return;
    EXPECT_LE(test::differenceOf(test::platformPicture(bytes), stored).largest, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, PngDecoding,
    testing::Values(FormatCase {"rgba8Whole", 97, 61, {8, 6}},
        FormatCase {"rgba8Thumbnail", 97, 61, {8, 6}, 40},
        FormatCase {"rgba16Whole", 97, 61, {16, 6}},
        FormatCase {"rgba16Thumbnail", 97, 61, {16, 6}, 40},
        FormatCase {"rgb8KeyedThumbnail", 120, 77, {8, 2}, 50, true},
        FormatCase {"rgb16KeyedWhole", 45, 30, {16, 2}, 0, true},
        FormatCase {"rgb16Thumbnail", 120, 77, {16, 2}, 50},
        FormatCase {"grey1Thumbnail", 133, 41, {1, 0}, 60},
        FormatCase {"grey2Whole", 37, 11, {2, 0}},
        FormatCase {"grey4Thumbnail", 70, 70, {4, 0}, 33},
        FormatCase {"grey8KeyedThumbnail", 70, 90, {8, 0}, 33, true},
        FormatCase {"grey16KeyedWhole", 41, 23, {16, 0}, 0, true},
        FormatCase {"grey16Thumbnail", 90, 70, {16, 0}, 33},
        FormatCase {"greyAlpha8Thumbnail", 64, 48, {8, 4}, 32},
        FormatCase {"greyAlpha16Whole", 31, 17, {16, 4}},
        FormatCase {"palette1Whole", 19, 7, {1, 3}},
        FormatCase {"palette2Thumbnail", 66, 50, {2, 3}, 30, true},
        FormatCase {"palette4Thumbnail", 101, 99, {4, 3}, 64, true},
        FormatCase {"palette8Whole", 40, 25, {8, 3}, 0, true},
        FormatCase {"paletteLongerThanItsDepth", 30, 20, {2, 3}, 0, true, ContentPictureKind::scenePicture, true},
        FormatCase {"interlacedRgba8Whole", 97, 61, {8, 6, true}},
        FormatCase {"interlacedRgba16Thumbnail", 97, 61, {16, 6, true}, 40},
        FormatCase {"interlacedPalette4Thumbnail", 53, 80, {4, 3, true}, 25, true},
        FormatCase {"interlacedGrey1Thumbnail", 99, 33, {1, 0, true}, 45},
        FormatCase {"interlacedWithEmptyPasses", 3, 2, {8, 6, true}},
        FormatCase {"interlacedOnePixel", 1, 1, {16, 4, true}},
        FormatCase {"onePixelToOne", 1, 1, {8, 6}, 1},
        FormatCase {"thinColumnThumbnail", 1, 300, {8, 6}, 64},
        FormatCase {"thinRowThumbnail", 300, 1, {16, 2}, 64},
        FormatCase {"toASinglePixel", 45, 29, {8, 6}, 1},
        FormatCase {"lessThanHalvedThumbnail", 100, 70, {8, 6}, 77},
        FormatCase {"portraitThumbnail", 200, 150, {16, 6}, 96, false, ContentPictureKind::portrait},
        FormatCase {"spritePartWhole", 64, 64, {16, 6}, 0, false, ContentPictureKind::spritePart}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Files whose header does not describe their image data, or describes
// none PNG has: each is refused whole and as a thumbnail, as a damaged
// picture.
struct MalformedCase {
    const char* name;
    std::function<std::string()> bytes;
};
void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

// `png` with its IHDR chunk (right after the signature) made of `header`.
std::string withHeader(const std::string& png, const std::string& header)
{
    return png.substr(0, 8) + test::pngChunk("IHDR", header) + png.substr(8 + 8 + 13 + 4);
}

// `png` with `chunk` just before its IEND.
std::string withChunkAtTheEnd(const std::string& png, const std::string& chunk)
{
    return png.substr(0, png.size() - 12) + chunk + png.substr(png.size() - 12);
}

const FormatCase paletteCase {"palette", 20, 10, {4, 3}};
const FormatCase rgbCase {"rgb", 20, 10, {8, 2}};
const FormatCase interlacedCase {"interlaced", 20, 10, {8, 6, true}};
const FormatCase plainCase {"plain", 20, 10, {8, 6}};

std::string withoutPalette(const FormatCase& c)
{
    return test::buildPngOf(c.width, c.height, c.format,
        [&c](std::uint32_t x, std::uint32_t y, int channel) { return sampleOf(c, x, y, channel); });
}

class MalformedPng : public testing::TestWithParam<MalformedCase> { };

TEST_P(MalformedPng, IsADamagedPicture)
{
    const QByteArray bytes = QByteArray::fromStdString(GetParam().bytes());
    EXPECT_TRUE(decodePicture(bytes, ContentPictureKind::scenePicture).isNull());
    EXPECT_TRUE(decodePicture(bytes, ContentPictureKind::scenePicture, 8).isNull());
    test::TempDir dir;
    EXPECT_FALSE(pictureDecodes(written(dir, "picture.png", bytes.toStdString()), ContentPictureKind::portrait));
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedPng,
    testing::Values(MalformedCase {"paletteWithoutItsPalette", [] { return withoutPalette(paletteCase); }},
        MalformedCase {"paletteAfterTheImageData",
            [] { return withChunkAtTheEnd(withoutPalette(paletteCase), test::pngChunk("PLTE", std::string(48, 'x'))); }},
        MalformedCase {"twoPalettes",
            [] {
                const std::string palette = test::pngChunk("PLTE", std::string(48, 'x'));
                const std::string png = pngOf(paletteCase);
                return png.substr(0, 33) + palette + png.substr(33);
            }},
        MalformedCase {"paletteOfNoWholeEntry",
            [] {
                const std::string png = withoutPalette(paletteCase);
                return png.substr(0, 33) + test::pngChunk("PLTE", std::string(47, 'x')) + png.substr(33);
            }},
        MalformedCase {"rgbOfFourBits", [] { return withHeader(pngOf(rgbCase), test::ihdrData(20, 10, 4, 2)); }},
        MalformedCase {"greyAndAlphaOfTwoBits", [] { return withHeader(pngOf(rgbCase), test::ihdrData(20, 10, 2, 4)); }},
        MalformedCase {"colourTypeFive", [] { return withHeader(pngOf(rgbCase), test::ihdrData(20, 10, 8, 5)); }},
        MalformedCase {"interlaceMethodTwo",
            [] { return withHeader(pngOf(plainCase), test::ihdrData(20, 10, 8, 6, 2)); }},
        MalformedCase {"interlacedHeaderOverPlainRows",
            [] { return withHeader(pngOf(plainCase), test::ihdrData(20, 10, 8, 6, 1)); }},
        MalformedCase {"plainHeaderOverInterlacedRows",
            [] { return withHeader(pngOf(interlacedCase), test::ihdrData(20, 10, 8, 6, 0)); }},
        MalformedCase {"interlacedOfAnotherWidth",
            [] { return withHeader(pngOf(interlacedCase), test::ihdrData(21, 10, 8, 6, 1)); }}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// What a decode holds at its peak, against the picture it makes: a thumbnail
// of plain rows holds its output and a few rows, one of an interlaced file
// its output and the sums of every output pixel (16 bytes each), a whole
// picture its 4 bytes a pixel, whatever the file's depth. The rest (the
// inflate state and window, a read piece, two scanlines) stays under
// `slack`. The platform's own decoding of the same file, measured the same
// way, shows that the meter sees a whole 16-bit picture when one is made.
TEST(PngDecodingMemory, HoldsThePictureItMakesAndAFewRows)
{
    if (!test::AllocationMeter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    constexpr std::size_t slack = std::size_t(256) << 10;
    test::TempDir dir;
    const std::uint32_t side = 1024;
    const std::string deep = test::rampPng(side, 16);
    const fs::path plain = written(dir, "plain.png", deep);
    const FormatCase interlacedCase {"interlaced", 512, 512, {16, 6, true}};
    const fs::path interlaced = written(dir, "interlaced.png", pngOf(interlacedCase));

    struct Decode {
        const char* name;
        std::function<QImage()> decode;
        std::size_t bound;
    };
    const std::vector<Decode> decodes {
        {"thumbnail", [&] { return readPictureThumbnail(plain, ContentPictureKind::portrait, 320); },
            320 * 320 * 4 + slack},
        {"whole", [&] { return readPicture(plain, ContentPictureKind::spritePart); }, side * side * 4 + slack},
        {"fromBytes", [&] { return decodePicture(QByteArray::fromStdString(deep), ContentPictureKind::portrait, 320); },
            320 * 320 * 4 + slack},
        {"interlacedThumbnail", [&] { return readPictureThumbnail(interlaced, ContentPictureKind::scenePicture, 128); },
            128 * 128 * (4 + 16) + slack},
    };
    for (const Decode& decode : decodes) {
        SCOPED_TRACE(decode.name);
        test::AllocationMeter meter;
        const QImage image = decode.decode();
        ASSERT_FALSE(image.isNull());
        EXPECT_LE(meter.peakBytes(), decode.bound);
    }

    test::AllocationMeter meter;
    QImageReader reader(QString::fromStdString(plain.string()), "png");
    reader.setAllocationLimit(0);
    ASSERT_FALSE(reader.read().isNull());
    EXPECT_GE(meter.peakBytes(), std::size_t(side) * side * 8);
}

} // namespace
} // namespace pellowmar
