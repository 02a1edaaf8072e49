// Where a picture is read as the platform's decoder reads it (scene pictures,
// portraits, patch and prop pictures, the web site's portraits), our reader
// shows what that decoder shows: damage beside the image (an ancillary chunk
// whose CRC fails, bytes after IEND, as a transfer that appends a newline
// leaves them) leaves the picture as it was; damage to the image's own
// chunks leaves no picture. Each crafted file goes through our reader, from
// bytes and from a file, and through the platform's decoder, and all three
// agree with the table.
#include "content/content-picture.h"

#include "tests/stage/png-builder.h"
#include "tests/support/temp-dir.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <fstream>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::pngChunk;
using test::pngChunkWithCrc;

constexpr std::uint32_t width = 7;
constexpr std::uint32_t height = 5;

std::string ihdr(std::uint8_t colour = 6)
{
    return pngChunk("IHDR", test::ihdrData(width, height, 8, colour));
}

std::string stream()
{
    return test::deflate(test::filteredRows(test::RgbaPixels::noise(width, height, 11), {0, 1, 4}));
}

// A palette picture whose every pixel is an entry of its own: a tRNS says
// which are transparent.
std::string paletteStream()
{
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows += '\0';
        for (std::uint32_t x = 0; x < width; ++x)
            rows += char((x + y) % 4);
    }
    return test::deflate(rows);
}

const std::string palette = pngChunk("PLTE", std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0", 12));
const std::string alphas = std::string("\x00\x80\xff\x20", 4);
const std::string text = std::string("Comment\0made by hand", 20);
const std::string iend = pngChunk("IEND", "");

std::string rgba(const std::vector<std::string>& before = {}, const std::vector<std::string>& after = {})
{
    std::string file = test::pngSignature() + ihdr();
    for (const std::string& chunk : before)
        file += chunk;
    const std::vector<std::string> idats = test::idatChunks(stream(), 2);
    file += idats[0] + idats[1];
    for (const std::string& chunk : after)
        file += chunk;
    return file + iend;
}

std::string indexed(const std::string& paletteChunk, const std::string& transparency)
{
    return test::pngSignature() + ihdr(3) + paletteChunk + transparency + pngChunk("IDAT", paletteStream()) + iend;
}

struct Case {
    const char* name;
    std::string file;
    bool shows;
};
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<Case> cases()
{
    const std::string plain = rgba();
    const std::vector<std::string> idats = test::idatChunks(stream(), 2);
    const std::string truncatedStream = stream().substr(0, stream().size() - 6);
    return {
        {"plain", plain, true},
        {"byteAfterEnd", plain + std::string(1, '\0'), true},
        {"newlineAfterEnd", plain + "\n", true},
        {"crlfAfterEnd", plain + "\r\n", true},
        {"kilobytesAfterEnd", plain + std::string(3000, 'x') + pngChunk("IDAT", "junk"), true},
        {"badTextCrcBeforeImage", rgba({pngChunkWithCrc("tEXt", text, 1)}), true},
        {"badTextCrcAfterImage", rgba({}, {pngChunkWithCrc("tEXt", text, 1)}), true},
        {"badCompressedTextCrc", rgba({pngChunkWithCrc("zTXt", std::string("Comment\0\0x", 10), 7)}), true},
        {"badGammaCrc", rgba({pngChunkWithCrc("gAMA", test::bigEndian32(45455), 0)}), true},
        {"badPrivateChunkCrc", rgba({pngChunkWithCrc("prVt", "anything", 3)}, {pngChunkWithCrc("prVt", "", 3)}),
            true},
        {"badTransparencyCrcMakesNothingTransparent", indexed(palette, pngChunkWithCrc("tRNS", alphas, 5)), true},
        {"soundTransparency", indexed(palette, pngChunk("tRNS", alphas)), true},
        {"badHeaderCrc", test::pngSignature() + pngChunkWithCrc("IHDR", test::ihdrData(width, height), 1)
                + pngChunk("IDAT", stream()) + iend,
            false},
        {"badPaletteCrc", indexed(pngChunkWithCrc("PLTE", std::string(12, '\x33'), 9), ""), false},
        {"badFirstImageDataCrc",
            test::pngSignature() + ihdr() + pngChunkWithCrc("IDAT", stream().substr(0, 20), 2)
                + pngChunk("IDAT", stream().substr(20)) + iend,
            false},
        {"badLastImageDataCrc",
            test::pngSignature() + ihdr() + pngChunk("IDAT", stream().substr(0, 20))
                + pngChunkWithCrc("IDAT", stream().substr(20), 2) + iend,
            false},
        {"imageDataCutShort", plain.substr(0, 8 + 25 + 12 + idats[0].size() + 10), false},
        {"imageStreamCutShort", test::pngSignature() + ihdr() + pngChunk("IDAT", truncatedStream) + iend, false},
        {"badEndCrc", plain.substr(0, plain.size() - 12) + pngChunkWithCrc("IEND", "", 4), false},
        {"noEnd", plain.substr(0, plain.size() - 12), false},
        {"imageStreamUndecodable",
            test::pngSignature() + ihdr() + pngChunk("IDAT", std::string("\x78\x9c\xff\xff\xff\xff", 6)) + iend,
            false},
    };
}

QImage platformReading(const std::string& bytes)
{
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Both pictures straight 8-bit ARGB, pixel for pixel.
void expectSamePixels(const QImage& ours, const QImage& platform)
{
    ASSERT_EQ(ours.size(), platform.size());
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
    const QImage b = platform.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            EXPECT_EQ(a.pixel(x, y), b.pixel(x, y)) << "at " << x << "," << y;
    }
}

class PlatformReading : public testing::TestWithParam<Case> { };

TEST_P(PlatformReading, ShowsWhatThePlatformsDecoderShows)
{
    const Case& c = GetParam();
    const QImage platform = platformReading(c.file);
    const QImage fromBytes = decodePicture(QByteArray::fromStdString(c.file), ContentPictureKind::scenePicture);
    test::TempDir dir;
    std::ofstream(dir / "picture.png", std::ios::binary) << c.file;
    const QImage fromFile = readPicture(dir / "picture.png", ContentPictureKind::portrait);

    EXPECT_EQ(!platform.isNull(), c.shows) << "the platform's decoder";
    EXPECT_EQ(!fromBytes.isNull(), c.shows) << "ours, from bytes";
    EXPECT_EQ(!fromFile.isNull(), c.shows) << "ours, from a file";
    EXPECT_EQ(pictureDecodes(dir / "picture.png", ContentPictureKind::portrait), c.shows) << "the portrait check";
    if (c.shows && !platform.isNull()) {
        expectSamePixels(fromBytes, platform);
        expectSamePixels(fromFile, platform);
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, PlatformReading, testing::ValuesIn(cases()),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A picture's header read tells the pixel format the platform's decoder
// gives it, though that decoder never sees the file: over every colour type
// and depth, with and without a transparency chunk (sound, of the wrong
// length for its colour type, or with a failing CRC), interlaced or not,
// ours says what the platform's says of the same file.
struct FormatCase {
    test::PngFormat format;
    // "" none, "sound", "wrongLength", "badCrc"
    std::string transparency;
};
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << "colour " << int(c.format.colour) << " depth " << int(c.format.depth)
         << (c.format.interlaced ? " interlaced" : "") << " " << c.transparency;
}

std::string formatCaseName(const testing::TestParamInfo<FormatCase>& info)
{
    const FormatCase& c = info.param;
    return "colour" + std::to_string(c.format.colour) + "depth" + std::to_string(c.format.depth)
        + (c.format.interlaced ? "Interlaced" : "") + (c.transparency.empty() ? "" : "_" + c.transparency);
}

std::string withFormat(const FormatCase& c)
{
    const test::PngFormat& format = c.format;
    const std::uint32_t entries = 1u << std::min<int>(format.depth, 8);
    std::vector<std::string> before;
    if (format.colour == 3) {
        std::string colours;
        for (std::uint32_t i = 0; i < entries; ++i)
            colours += std::string {char(i), char(255 - i), char(i * 7)};
        before.push_back(pngChunk("PLTE", colours));
    }
    if (!c.transparency.empty()) {
        // The length that colour type's tRNS takes (a palette's: one alpha an
        // entry, here for half of them).
        const std::size_t length = format.colour == 0 ? 2 : format.colour == 2 ? 6 : format.colour == 3 ? entries / 2 + 1 : 2;
        const std::string alphas(c.transparency == "wrongLength" ? length + 1 : length, '\x01');
        before.push_back(c.transparency == "badCrc" ? pngChunkWithCrc("tRNS", alphas, 3) : pngChunk("tRNS", alphas));
    }
    const std::uint32_t largest = format.colour == 3 ? entries - 1 : (1u << format.depth) - 1;
    return test::buildPngOf(9, 6, format,
        [largest](std::uint32_t x, std::uint32_t y, int channel) { return std::uint16_t((x * 5 + y * 3 + channel) & largest); },
        before);
}

class PlatformFormat : public testing::TestWithParam<FormatCase> { };

TEST_P(PlatformFormat, TheHeaderReadTellsThePlatformsPixelFormat)
{
    test::TempDir dir;
    const fs::path file = dir / "sheet.png";
    std::ofstream(file, std::ios::binary) << withFormat(GetParam());
    QImageReader platform(QString::fromStdString(file.string()), "png");
    const QImage::Format expected = platform.imageFormat();
    ASSERT_NE(expected, QImage::Format_Invalid) << "the platform's decoder reads the file";

    const std::optional<PictureInfo> info = readPictureInfo(file, ContentPictureKind::spriteSheet);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->header, (PictureHeader {PictureFormat::png, 9, 6}));
    EXPECT_EQ(info->format, expected);
}

std::vector<FormatCase> formatCases()
{
    const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> depths {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::vector<FormatCase> all;
    for (const auto& [colour, colourDepths] : depths) {
        for (const std::uint8_t depth : colourDepths) {
            for (const bool interlaced : {false, true}) {
                for (const char* transparency : {"", "sound", "wrongLength", "badCrc"})
                    all.push_back({{depth, colour, interlaced}, transparency});
            }
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryPngFormat, PlatformFormat, testing::ValuesIn(formatCases()), formatCaseName);

// A JPEG's format is the platform decoder's own answer, grey or colour.
TEST(PlatformFormat, AJpegsFormatIsThePlatformsOwn)
{
    test::TempDir dir;
    for (const QImage::Format made : {QImage::Format_Grayscale8, QImage::Format_RGB32}) {
        QImage image(12, 8, made);
        image.fill(Qt::darkCyan);
        const fs::path file = dir / "picture.jpg";
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "jpeg"));
        const QImage::Format expected = QImageReader(QString::fromStdString(file.string()), "jpeg").imageFormat();
        ASSERT_NE(expected, QImage::Format_Invalid);
        const std::optional<PictureInfo> info = readPictureInfo(file, ContentPictureKind::scenePicture);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->header.format, PictureFormat::jpeg);
        EXPECT_EQ(info->format, expected);
    }
    EXPECT_FALSE(readPictureInfo(dir / "picture.jpg", ContentPictureKind::spriteSheet)) << "sheets are PNG";
}

} // namespace
} // namespace pellowmar
