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

} // namespace
} // namespace pellowmar
