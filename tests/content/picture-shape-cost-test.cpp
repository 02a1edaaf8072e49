// What a decode holds for the costliest shapes each kind of picture may
// declare: at its whole pixel budget, 16 bits a sample, as wide as its side
// limit allows, as tall, interlaced, and for a JPEG progressive in full
// colour, which keeps every coefficient of the picture. Each decode is read
// the way its readers read it (a thumbnail of a scene picture or a portrait,
// the install check's reading of a portrait, a part whole, a site portrait
// at its card's size) and holds what it makes plus a few rows of the declared
// width. A picture a pixel beyond its side limit is a damaged one, whatever
// its pixels.
#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "content/picture-header.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t mebibyte = std::size_t(1) << 20;

// How a reader of the kind decodes a picture: to a file when it reads one,
// else from bytes; `pixels` of output per the declared size.
struct Reading {
    const char* name;
    ContentPictureKind kind;
    std::function<QImage(const fs::path&, const QByteArray&)> decode;
};

const std::vector<Reading>& readings()
{
    static const std::vector<Reading> all {
        {"sceneThumbnail", ContentPictureKind::scenePicture,
            [](const fs::path& f, const QByteArray&) {
                return readPictureThumbnail(f, ContentPictureKind::scenePicture, 768);
            }},
        {"portraitThumbnail", ContentPictureKind::portrait,
            [](const fs::path& f, const QByteArray&) {
                return readPictureThumbnail(f, ContentPictureKind::portrait, 480);
            }},
        {"partWhole", ContentPictureKind::spritePart,
            [](const fs::path& f, const QByteArray&) { return readPicture(f, ContentPictureKind::spritePart); }},
        {"unpackedSheetWhole", ContentPictureKind::unpackedSpriteSheet,
            [](const fs::path& f, const QByteArray&) {
                return readPicture(f, ContentPictureKind::unpackedSpriteSheet);
            }},
        {"sitePortraitOnItsCard", ContentPictureKind::sitePortrait,
            [](const fs::path&, const QByteArray& bytes) {
                return decodePictureToFit(bytes, ContentPictureKind::sitePortrait, QSize(472, 176));
            }},
    };
    return all;
}

struct Shape {
    const char* name;
    std::function<std::string(std::int64_t side, std::int64_t budget)> bytes;
    bool jpeg = false;
    bool interlaced = false;
};

std::uint16_t squareSide(std::int64_t pixels)
{
    return std::uint16_t(std::sqrt(double(pixels)));
}

const std::vector<Shape>& shapes()
{
    static const std::vector<Shape> all {
        {"widest",
            [](std::int64_t side, std::int64_t budget) {
                return test::blankPng(std::uint32_t(side), std::uint32_t(budget / side));
            }},
        {"tallest",
            [](std::int64_t side, std::int64_t budget) {
                return test::blankPng(std::uint32_t(budget / side), std::uint32_t(side));
            }},
        {"widestInterlaced",
            [](std::int64_t side, std::int64_t budget) {
                return test::blankPng(std::uint32_t(side), std::uint32_t(budget / side), 16, 6, true);
            },
            false, true},
        // Progressive JPEGs at the budget, their colour at half resolution,
        // and in full colour at the most coefficients kept.
        {"jpegWidest",
            [](std::int64_t side, std::int64_t budget) {
                return test::emptyJpeg({std::uint16_t(side), std::uint16_t(budget / side), 3, 0xC2, 0, 8, 0x22});
            },
            true},
        {"jpegSquareOfAHundredScans",
            [](std::int64_t, std::int64_t budget) {
                const std::uint16_t side = squareSide(budget);
                return test::emptyJpeg({side, side, 3, 0xC2, maxPictureScans - 1, 8, 0x22});
            },
            true},
        {"jpegFullColour",
            [](std::int64_t, std::int64_t) {
                const std::uint16_t side = squareSide(maxPictureCoefficientBytes / (3 * 2));
                return test::emptyJpeg({side, side, 3, 0xC2});
            },
            true},
    };
    return all;
}

bool takesJpeg(ContentPictureKind kind)
{
    return kind == ContentPictureKind::scenePicture || kind == ContentPictureKind::sitePortrait;
}

TEST(PictureShapeCost, EveryKindInItsCostliestShapesHoldsWhatItMakesAndAFewRows)
{
    if (!test::AllocationMeter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    test::TempDir dir;
    for (const Reading& reading : readings()) {
        const std::int64_t side = pictureSideLimit(reading.kind);
        const std::int64_t budget = picturePixelBudget(reading.kind);
        for (const Shape& shape : shapes()) {
            if (shape.jpeg && !takesJpeg(reading.kind))
                continue;
            SCOPED_TRACE(std::string(reading.name) + " " + shape.name);
            const std::string bytes = shape.bytes(side, budget);
            const std::optional<PictureHeader> header = budgetedPictureHeader(bytes, reading.kind);
            ASSERT_TRUE(header) << "the shape is one the kind may declare";
            dir.write("picture", bytes);
            const QByteArray data = QByteArray::fromStdString(bytes);
            std::size_t peak = 0;
            QImage image;
            {
                test::AllocationMeter meter;
                image = reading.decode(dir / "picture", data);
                peak = meter.peakBytes();
            }
            ASSERT_FALSE(image.isNull());
            const auto made = std::size_t(image.sizeInBytes());
            const bool whole = image.size() == QSize(int(header->width), int(header->height));
            // A PNG: two scanlines of up to 8 bytes a declared pixel, a row
            // of 4, 16 bytes a column of sums (a pixel, interlaced and made
            // smaller), and the inflate state and read pieces. A JPEG: the
            // coefficients it keeps and its decoder's rows of blocks.
            std::size_t beside = 0;
            if (shape.jpeg)
                beside = std::size_t(header->coefficientBytes) + 4 * mebibyte;
            else
                beside = std::size_t(20 * side) + 16 * std::size_t(image.width())
                    * (shape.interlaced && !whole ? std::size_t(image.height()) : 1) + mebibyte / 2;
            EXPECT_LE(peak, made + beside) << double(peak) / mebibyte << " MiB";
            // A picture made smaller, whatever it declares, under 64 MiB; one
            // made whole is what it makes, up to 64 MiB, and less than a
            // mebibyte more.
            EXPECT_LT(peak, (whole ? made : 0) + (whole ? mebibyte : 64 * mebibyte));
            std::printf("%s %s %dx%d %.2f MiB\n", reading.name, shape.name, image.width(), image.height(),
                double(peak) / mebibyte);
        }
    }
}

} // namespace
} // namespace pellowmar
