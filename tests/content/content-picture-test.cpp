// The one reader of content pictures: every way it reads (whole, as a
// thumbnail, the header and pixel format, from bytes) judges the picture by
// its declared size against its kind's budget before decoding, decodes only
// with the decoder of the format its bytes show, and still reads every real
// picture, thumbnails at 768 and 320 pixels included.
#include "content/content-picture.h"

#include "content/content-file-limits.h"
#include "tests/content/picture-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/temp-dir.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

constexpr auto scene = ContentPictureKind::scenePicture;
constexpr auto portrait = ContentPictureKind::portrait;
constexpr auto part = ContentPictureKind::spritePart;
constexpr auto sheet = ContentPictureKind::spriteSheet;
constexpr auto unpacked = ContentPictureKind::unpackedSpriteSheet;
constexpr auto site = ContentPictureKind::sitePortrait;
constexpr ContentPictureKind everyKind[] = {scene, portrait, part, sheet, unpacked, site};

// A real picture as the platform's encoder writes it.
std::string encoded(int width, int height, const char* format, bool progressive = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(200, 120, 40, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes.toStdString();
}

fs::path written(const test::TempDir& dir, const std::string& name, const std::string& bytes)
{
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
}

QSize sizeOf(const QImage& image)
{
    return image.isNull() ? QSize() : image.size();
}

TEST(ContentPicture, RealPicturesReadWholeAndAsThumbnails)
{
    test::TempDir dir;
    const fs::path wide = written(dir, "wide.png", encoded(2000, 1000, "png"));
    const fs::path tall = written(dir, "tall.png", encoded(500, 1600, "png"));
    const fs::path small = written(dir, "small.png", encoded(300, 200, "png"));
    const fs::path jpeg = written(dir, "wide.jpg", encoded(2000, 1000, "jpeg"));
    const fs::path progressive = written(dir, "wide-progressive.jpg", encoded(2000, 1000, "jpeg", true));

    EXPECT_EQ(sizeOf(readPicture(wide, scene)), QSize(2000, 1000));
    EXPECT_EQ(sizeOf(readPictureThumbnail(wide, scene, 768)), QSize(768, 384));
    EXPECT_EQ(sizeOf(readPictureThumbnail(tall, scene, 768)), QSize(240, 768));
    EXPECT_EQ(sizeOf(readPictureThumbnail(small, scene, 768)), QSize(300, 200));
    EXPECT_EQ(sizeOf(readPictureThumbnail(wide, portrait, 320)), QSize(320, 160));
    EXPECT_EQ(sizeOf(readPictureThumbnail(jpeg, scene, 768)), QSize(768, 384));
    EXPECT_EQ(sizeOf(readPictureThumbnail(progressive, scene, 768)), QSize(768, 384));
    EXPECT_EQ(sizeOf(readPicture(progressive, scene)), QSize(2000, 1000));
    EXPECT_NEAR(QColor(readPictureThumbnail(jpeg, scene, 768).pixel(100, 100)).red(), 200, 4) << "JPEG is lossy";

    // A sheet's header and the pixel format it decodes to, without its pixels.
    const fs::path rgba = written(dir, "sheet.png", test::buildPng(test::RgbaPixels::noise(64, 32, 3)));
    const std::optional<PictureInfo> info = readPictureInfo(rgba, sheet);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->header, (PictureHeader {PictureFormat::png, 64, 32}));
    EXPECT_EQ(info->format, QImage::Format_ARGB32);
    EXPECT_EQ(readPictureInfo(written(dir, "deep.png", test::zeroPng(64, 32, 32 * (1 + 64 * 8), 16)), sheet)->format,
        QImage::Format_RGBA64);
    // The chunks before the image data count (a transparent colour gives an
    // RGB picture alpha); what follows them is not read, however large.
    const std::string rgb = test::zeroPng(64, 32, 32 * (1 + 64 * 3), 8, 2);
    const std::string transparent = rgb.substr(0, 33) + test::pngChunk("tRNS", std::string(6, '\0')) + rgb.substr(33);
    EXPECT_EQ(readPictureInfo(written(dir, "rgb.png", rgb), sheet)->format, QImage::Format_RGB32);
    EXPECT_EQ(readPictureInfo(written(dir, "keyed.png", transparent), sheet)->format, QImage::Format_ARGB32);
    const std::string png = test::buildPng(test::RgbaPixels::noise(64, 32, 3));
    const fs::path large = written(dir, "large.png",
        png.substr(0, png.size() - 12) + test::pngChunk("zzZz", std::string(std::size_t(32) << 20, 'x'))
            + png.substr(png.size() - 12));
    if (test::AllocationMeter::available()) {
        test::AllocationMeter meter;
        EXPECT_TRUE(readPictureInfo(large, sheet));
        EXPECT_LT(meter.peakBytes(), std::size_t(1) << 20);
    }
}

// A view decodes a picture at the size it shows it: scaled down into the box
// with its proportions kept, never up.
TEST(ContentPicture, AFittedPictureKeepsItsProportionsWithinTheBox)
{
    const auto fitted = [](const std::string& bytes, QSize box) {
        return sizeOf(decodePictureToFit(QByteArray::fromStdString(bytes), site, box));
    };
    EXPECT_EQ(fitted(encoded(2000, 1000, "png"), QSize(236, 88)), QSize(176, 88));
    EXPECT_EQ(fitted(encoded(500, 1600, "png"), QSize(236, 88)), QSize(28, 88));
    EXPECT_EQ(fitted(encoded(2000, 200, "png"), QSize(236, 88)), QSize(236, 24));
    EXPECT_EQ(fitted(encoded(2000, 1000, "jpeg"), QSize(472, 176)), QSize(352, 176));
    EXPECT_EQ(fitted(encoded(2000, 1000, "jpeg", true), QSize(236, 88)), QSize(176, 88));
    EXPECT_EQ(fitted(encoded(50, 40, "png"), QSize(236, 88)), QSize(50, 40));
    EXPECT_EQ(fitted(encoded(50, 40, "png"), QSize()), QSize(50, 40));
    EXPECT_EQ(fitted(encoded(3000, 2, "png"), QSize(236, 88)), QSize(236, 1));
}

// The decoder is the one of the format the bytes show, whatever the file's
// name, and a format content does not come in is read by none, even where
// the platform has a decoder for it.
TEST(ContentPicture, OnlyTheDecoderOfTheFormatTheBytesShowReadsThem)
{
    test::TempDir dir;
    const fs::path pngNamedJpeg = written(dir, "picture.jpg", encoded(40, 30, "png"));
    const fs::path jpegNamedPng = written(dir, "portrait.png", encoded(40, 30, "jpeg"));
    const fs::path bmp = written(dir, "picture.png", encoded(40, 30, "bmp"));
    EXPECT_EQ(sizeOf(readPicture(pngNamedJpeg, portrait)), QSize(40, 30));
    EXPECT_EQ(sizeOf(readPicture(jpegNamedPng, scene)), QSize(40, 30));
    EXPECT_TRUE(readPicture(jpegNamedPng, portrait).isNull()) << "portraits are PNG";
    EXPECT_EQ(sizeOf(readPicture(jpegNamedPng, site)), QSize(40, 30)) << "the site's portraits may be photographs";
    for (const ContentPictureKind kind : everyKind) {
        EXPECT_TRUE(readPicture(bmp, kind).isNull());
        EXPECT_FALSE(readPictureInfo(bmp, kind));
    }
}

// Every way the reader reads, for every kind, refuses a picture that declares
// one pixel row more than its kind's budget, and reads one of its kind's
// formats otherwise. What each picture declares is far larger than what it
// holds: nothing of it must be decoded.
struct Reading {
    const char* name;
    std::function<bool(const fs::path& file, ContentPictureKind kind)> reads;
};
void PrintTo(const Reading& r, std::ostream* out)
{
    *out << r.name;
}

class EveryWayOfReading : public testing::TestWithParam<Reading> { };

TEST_P(EveryWayOfReading, RefusesAPictureDeclaringMoreThanItsKindsBudget)
{
    test::TempDir dir;
    const fs::path fine = written(dir, "fine.png", encoded(48, 24, "png"));
    for (const ContentPictureKind kind : everyKind) {
        SCOPED_TRACE(int(kind));
        EXPECT_TRUE(GetParam().reads(fine, kind));
        // One row beyond the budget, as wide as a sheet may be.
        const std::int64_t width = std::min<std::int64_t>(picturePixelBudget(kind), maxSpriteSheetSide);
        const std::int64_t height = picturePixelBudget(kind) / width + 1;
        EXPECT_FALSE(GetParam().reads(
            written(dir, "beyond.png", test::zeroPng(std::uint32_t(width), std::uint32_t(height))), kind));
        // Within the budget, a pixel longer than the kind's side.
        const auto side = std::uint32_t(pictureSideLimit(kind));
        EXPECT_FALSE(GetParam().reads(written(dir, "wide.png", test::zeroPng(side + 1, 1)), kind));
        EXPECT_FALSE(GetParam().reads(written(dir, "tall.png", test::zeroPng(1, side + 1)), kind));
        EXPECT_FALSE(GetParam().reads(written(dir, "bomb.png", test::zeroPng(120000, 120000)), kind));
        EXPECT_FALSE(GetParam().reads(written(dir, "bomb.jpg", test::emptyJpeg({30000, 30000})), kind));
    }
    // A JPEG scene picture or site portrait within its budget reads; with
    // more scans than such a picture may hold it does not.
    for (const ContentPictureKind kind : {scene, site}) {
        EXPECT_TRUE(GetParam().reads(written(dir, "fine.jpg", encoded(48, 24, "jpeg", true)), kind));
        EXPECT_TRUE(GetParam().reads(
            written(dir, "scans.jpg", test::emptyJpeg({64, 64, 3, 0xC2, maxPictureScans - 1})), kind));
        EXPECT_FALSE(
            GetParam().reads(written(dir, "scans.jpg", test::emptyJpeg({64, 64, 3, 0xC2, maxPictureScans})), kind));
        // As wide as its decoder reads, progressive in full colour; a pixel
        // wider, which its decoder refuses.
        EXPECT_TRUE(GetParam().reads(written(dir, "wide.jpg", test::emptyJpeg({65500, 8, 3, 0xC2})), kind));
        EXPECT_FALSE(GetParam().reads(written(dir, "wider.jpg", test::emptyJpeg({65501, 8, 3, 0xC2})), kind));
    }
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

INSTANTIATE_TEST_SUITE_P(Readings, EveryWayOfReading,
    testing::Values(
        Reading {"whole", [](const fs::path& f, ContentPictureKind k) { return !readPicture(f, k).isNull(); }},
        Reading {"thumbnail768",
            [](const fs::path& f, ContentPictureKind k) { return !readPictureThumbnail(f, k, 768).isNull(); }},
        Reading {"thumbnail320",
            [](const fs::path& f, ContentPictureKind k) { return !readPictureThumbnail(f, k, 320).isNull(); }},
        Reading {"thumbnail1",
            [](const fs::path& f, ContentPictureKind k) { return !readPictureThumbnail(f, k, 1).isNull(); }},
        Reading {"headerAndFormat",
            [](const fs::path& f, ContentPictureKind k) { return readPictureInfo(f, k).has_value(); }},
        Reading {"fromBytes",
            [](const fs::path& f, ContentPictureKind k) {
                return !decodePicture(QByteArray::fromStdString(bytesOf(f)), k, 768).isNull();
            }},
        Reading {"fittedFromBytes",
            [](const fs::path& f, ContentPictureKind k) {
                return !decodePictureToFit(QByteArray::fromStdString(bytesOf(f)), k, QSize(236, 88)).isNull();
            }},
        Reading {"headerFromTheFile",
            [](const fs::path& f, ContentPictureKind k) { return budgetedPictureFileHeader(f, k).has_value(); }}),
    [](const testing::TestParamInfo<Reading>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
