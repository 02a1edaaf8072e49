/*
 * Defines the readings and costly picture shapes declared in the header. pictureReadings lists
 * ways each kind is read, some from the file path and some from the bytes. costlyPictureShapes
 * gives generators that turn a kind's side limit and pixel budget into PNG or JPEG bytes at that
 * budget. costlyPicture runs a shape's generator for a kind's limits and pads the result to the
 * kind's file limit when the shape asks. It caches the bytes under a mutex, keyed by shape name,
 * side, budget and padded size.
 */
#include "tests/content/costly-picture-shapes.h"

#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "tests/content/picture-fixtures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace pellowmar::test {

// Built once as a function-local static and returned by reference; the trailing true marks
// readings that take JPEG, and entries leaving it out are false.
const std::vector<PictureReading>& pictureReadings()
{
    namespace fs = std::filesystem;
    using Kind = ContentPictureKind;
    static const std::vector<PictureReading> all {
        {"sceneThumbnail", Kind::scenePicture,
            [](const fs::path& f, const QByteArray&) { return readPictureThumbnail(f, Kind::scenePicture, 768); },
            true},
        // The picker's portrait at 240 points on a display of 2 pixels a
        // point.
        {"portraitThumbnail", Kind::portrait,
            [](const fs::path& f, const QByteArray&) { return readPictureThumbnail(f, Kind::portrait, 480); }},
        {"portraitCheck", Kind::portrait,
            [](const fs::path& f, const QByteArray&) {
                // pictureDecodes only answers yes or no, so a 1 x 1 image stands for a picture
                // that decodes and a null image for one that does not.
                return pictureDecodes(f, Kind::portrait) ? QImage(1, 1, QImage::Format_ARGB32) : QImage();
            }},
        {"partWhole", Kind::spritePart,
            [](const fs::path& f, const QByteArray&) { return readPicture(f, Kind::spritePart); }},
        {"unpackedSheetWhole", Kind::unpackedSpriteSheet,
            [](const fs::path& f, const QByteArray&) { return readPicture(f, Kind::unpackedSpriteSheet); }},
        // The card's portrait area at 2 pixels a point.
        {"sitePortraitOnItsCard", Kind::sitePortrait,
            [](const fs::path&, const QByteArray& bytes) {
                // This reading ignores the path and decodes the bytes handed in, fitted to a 472 x
                // 176 box.
                return decodePictureToFit(bytes, Kind::sitePortrait, QSize(472, 176));
            },
            true},
    };
    return all;
}

namespace {

std::uint16_t squareOf(std::int64_t pixels)
{
    // Truncated toward zero so the square stays within the budget, e.g. a budget of 10 gives 3,
    // and 3 x 3 = 9.
    return std::uint16_t(std::sqrt(double(pixels)));
}

// The widest JPEG its decoder reads, within the kind's side.
std::uint16_t jpegWidth(std::int64_t side)
{
    // The smaller of the side and 65500, e.g. a side of 100000 gives 65500 and a side of 4096
    // gives 4096.
    return std::uint16_t(std::min<std::int64_t>(side, 65500));
}

} // namespace

const std::vector<CostlyPictureShape>& costlyPictureShapes()
{
    // Shared by the plain and the padded square shapes, so the two differ only in their padding.
    const auto halfColourSquare = [](std::int64_t, std::int64_t budget) {
        return emptyJpeg({squareOf(budget), squareOf(budget), 3, 0xC2, maxPictureScans - 1, 8, 0x22});
    };
    // Fields after the generator are jpeg, interlaced and paddedToFileLimit in that order; any
    // left out are false.
    static const std::vector<CostlyPictureShape> all {
        {"square", [](std::int64_t, std::int64_t budget) { return blankPng(squareOf(budget), squareOf(budget)); }},
        {"widest",
            [](std::int64_t side, std::int64_t budget) {
                // Full side in width, with the rest of the budget as height, truncated, e.g. side
                // 8192 and budget 64,000,000 give 8192 x 7812.
                return blankPng(std::uint32_t(side), std::uint32_t(budget / side));
            }},
        {"tallest",
            [](std::int64_t side, std::int64_t budget) {
                // The widest shape turned on its side: full side in height, budget / side in
                // width.
                return blankPng(std::uint32_t(budget / side), std::uint32_t(side));
            }},
        {"widestInterlaced",
            [](std::int64_t side, std::int64_t budget) {
                // The widest shape again, marked interlaced, with the arguments the header
                // describes as 16 bits a sample.
                return blankPng(std::uint32_t(side), std::uint32_t(budget / side), 16, 6, true);
            },
            false, true},
        // At the budget with the colour at half resolution, of a hundred
        // scans, and as wide as the side allows; in full colour at the
        // budget, square and as wide as the side allows: the most
        // coefficients a picture keeps.
        {"jpegHalfColourSquare", halfColourSquare, true},
        {"jpegHalfColourSquarePadded", halfColourSquare, true, false, true},
        {"jpegHalfColourWidest",
            [](std::int64_t side, std::int64_t budget) {
                const std::uint16_t width = jpegWidth(side);
                // Height is the budget divided by the clamped width, truncated, so width times
                // height stays within the budget.
                return emptyJpeg({width, std::uint16_t(budget / width), 3, 0xC2, 0, 8, 0x22});
            },
            true},
        {"jpegFullColour",
            [](std::int64_t, std::int64_t budget) {
                // Square at the budget with maxPictureScans - 1 scans, one fewer than the count
                // the reader refuses.
                return emptyJpeg({squareOf(budget), squareOf(budget), 3, 0xC2, maxPictureScans - 1});
            },
            true},
        {"jpegFullColourWidest",
            [](std::int64_t side, std::int64_t budget) {
                const std::uint16_t width = jpegWidth(side);
                // Same dimensions as jpegHalfColourWidest, but without the arguments that shape
                // adds after the scan count.
                return emptyJpeg({width, std::uint16_t(budget / width), 3, 0xC2});
            },
            true},
        // Baseline, decoded a row of blocks at a time, as wide as it reads.
        {"jpegBaselineWidest",
            [](std::int64_t side, std::int64_t budget) {
                const std::uint16_t width = jpegWidth(side);
                // Same dimensions as jpegFullColourWidest; only the marker byte differs.
                return emptyJpeg({width, std::uint16_t(budget / width), 3, 0xC0});
            },
            true},
    };
    return all;
}

const std::string& costlyPicture(const CostlyPictureShape& shape, ContentPictureKind kind)
{
    // Shared by every caller for the program's life. Entries are never removed, and std::map nodes
    // do not move on insertion, so returned references stay valid.
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    const std::int64_t side = pictureSideLimit(kind);
    const std::int64_t budget = picturePixelBudget(kind);
    // Zero means unpadded; it is part of the key, so padded and plain bytes of one shape never
    // share an entry.
    const std::size_t fileBytes = shape.paddedToFileLimit ? pictureFileLimit(kind) : 0;
    // Keying on the limits rather than the kind lets kinds with equal side, budget and file limit
    // share one set of bytes.
    const std::string key = std::string(shape.name) + " " + std::to_string(side) + " " + std::to_string(budget) + " "
        + std::to_string(fileBytes);
    // The lock is held while the bytes are made, so two threads asking for one key make them only
    // once.
    const std::lock_guard guard(lock);
    auto found = made.find(key);
    if (found == made.end()) {
        std::string bytes = shape.bytes(side, budget);
        // Only jpegHalfColourSquarePadded sets the flag, so only JPEG bytes reach paddedJpeg.
        if (fileBytes)
            bytes = paddedJpeg(bytes, fileBytes);
        found = made.emplace(key, std::move(bytes)).first;
    }
    return found->second;
}

} // namespace pellowmar::test
