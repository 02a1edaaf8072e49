// What a decode holds for the costliest shapes each kind of picture may
// declare (tests/content/costly-picture-shapes.h), read the way its readers
// read it: the picture it makes plus a few rows of the declared width (and a
// JPEG's coefficients where it keeps them), and under 112 MiB for a picture
// made smaller than it is, whatever the shape. The decodes take seconds each;
// their time is bounded in processor time, which a loaded machine does not
// stretch, so that a decoder whose work grows with a shape's layout (with the
// count of its scans, of its segments) fails here and a busy machine does not.
#include "content/content-file-limits.h"
#include "content/picture-header.h"
#include "tests/content/costly-picture-shapes.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/processor-time-limit.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

constexpr std::size_t mebibyte = std::size_t(1) << 20;

TEST(PictureShapeCost, EveryKindInItsCostliestShapesHoldsWhatItMakesAndAFewRows)
{
    if (!test::AllocationMeter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    // Some 20 s here, the pictures' making included: six times that.
    const test::ProcessorTimeLimit limit(std::chrono::seconds(120), "reading the costliest shapes");
    test::TempDir dir;
    for (const test::PictureReading& reading : test::pictureReadings()) {
        const std::int64_t side = pictureSideLimit(reading.kind);
        for (const test::CostlyPictureShape& shape : test::costlyPictureShapes()) {
            if (shape.jpeg && !reading.takesJpeg)
                continue;
            SCOPED_TRACE(std::string(reading.name) + " " + shape.name);
            const std::string& bytes = test::costlyPicture(shape, reading.kind);
            const std::optional<PictureHeader> header = budgetedPictureHeader(bytes, reading.kind);
            ASSERT_TRUE(header) << "the shape is one the kind may declare";
            const std::filesystem::path file = dir.write("picture", bytes);
            const QByteArray data = QByteArray::fromStdString(bytes);
            std::size_t peak = 0;
            QImage image;
            {
                test::AllocationMeter meter;
                image = reading.decode(file, data);
                peak = meter.peakBytes();
            }
            ASSERT_FALSE(image.isNull());
            const auto made = std::size_t(image.sizeInBytes());
            const bool whole = image.size() == QSize(int(header->width), int(header->height));
            // A PNG: two scanlines of up to 8 bytes a declared pixel, a row
            // of 4, 16 bytes a column of sums (a pixel, interlaced and made
            // smaller), the inflate state and the read pieces. A JPEG: the
            // coefficients it keeps and its decoder's rows of blocks; the
            // rest of its file read, not held.
            const std::size_t sums
                = 16 * std::size_t(image.width()) * (shape.interlaced && !whole ? std::size_t(image.height()) : 1);
            const std::size_t beside = shape.jpeg ? std::size_t(header->coefficientBytes) + 4 * mebibyte
                                                  : std::size_t(20 * side) + sums + mebibyte / 2;
            EXPECT_LE(peak, made + beside) << double(peak) / mebibyte << " MiB";
            // One made whole (64 MiB at 4096 x 4096) holds under a mebibyte
            // beside itself; one made smaller, at most the coefficients a
            // picture may keep and a few mebibytes.
            EXPECT_LT(peak, whole ? made + mebibyte : std::size_t(maxPictureCoefficientBytes) + 4 * mebibyte)
                << double(peak) / mebibyte << " MiB";
        }
    }
}

} // namespace
} // namespace pellowmar
