#include "content/picture-budget.h"

#include "base/file.h"
#include "content/content-file-limits.h"

#include <string>

namespace pellowmar {

std::size_t pictureFileLimit(ContentPictureKind kind)
{
    switch (kind) {
    case ContentPictureKind::spriteSheet:
    case ContentPictureKind::unpackedSpriteSheet:
        return maxSpriteSheetBytes;
    case ContentPictureKind::sitePortrait:
        return maxSitePortraitBytes;
    case ContentPictureKind::scenePicture:
    case ContentPictureKind::portrait:
    case ContentPictureKind::spritePart:
        break;
    }
    return maxPictureBytes;
}

std::int64_t picturePixelBudget(ContentPictureKind kind)
{
    switch (kind) {
    case ContentPictureKind::scenePicture:
        return maxScenePicturePixels;
    case ContentPictureKind::portrait:
        return maxPortraitPixels;
    case ContentPictureKind::spritePart:
        return maxSpritePartPixels;
    case ContentPictureKind::spriteSheet:
        return maxSpriteSheetPixels;
    case ContentPictureKind::sitePortrait:
        return maxSitePortraitPixels;
    case ContentPictureKind::unpackedSpriteSheet:
        break;
    }
    return maxUnpackedSpriteSheetPixels;
}

std::int64_t pictureSideLimit(ContentPictureKind kind)
{
    switch (kind) {
    case ContentPictureKind::scenePicture:
        return maxScenePictureSide;
    case ContentPictureKind::portrait:
        return maxPortraitSide;
    case ContentPictureKind::spritePart:
        return maxSpritePartSide;
    case ContentPictureKind::spriteSheet:
        return maxSpriteSheetSide;
    case ContentPictureKind::sitePortrait:
        return maxSitePortraitSide;
    case ContentPictureKind::unpackedSpriteSheet:
        break;
    }
    return maxUnpackedSpriteSheetSide;
}

namespace {

// Only scene pictures and the web site's pictures may be photographs; the
// sprite folder's pictures and the content's portraits are PNG by their format.
bool takesFormat(ContentPictureKind kind, PictureFormat format)
{
    return format == PictureFormat::png || kind == ContentPictureKind::scenePicture
        || kind == ContentPictureKind::sitePortrait;
}

// A progressive JPEG, or one whose components come in scans of their own,
// is decoded scan after scan into the coefficients of the whole picture;
// a sequential one of a single scan a row of blocks at a time.
bool keepsEveryCoefficient(const PictureHeader& header)
{
    return header.progressive || header.scans > 1;
}

} // namespace

bool isWithinBudget(const PictureHeader& header, ContentPictureKind kind)
{
    if (!takesFormat(kind, header.format) || header.width < 1 || header.height < 1)
        return false;
    // Either side within its limit first, so that the product cannot
    // overflow.
    const std::int64_t side = pictureSideLimit(kind);
    if (header.width > side || header.height > side || header.pixels() > picturePixelBudget(kind))
        return false;
    switch (header.format) {
    case PictureFormat::png:
        return true;
    case PictureFormat::jpeg:
        return (header.components == 1 || header.components == 3) && header.scans <= maxPictureScans
            && (!keepsEveryCoefficient(header) || header.coefficientBytes <= maxPictureCoefficientBytes);
    }
    return false;
}

std::optional<PictureHeader> budgetedPictureHeader(std::string_view bytes, ContentPictureKind kind)
{
    std::optional<PictureHeader> header = readPictureHeader(bytes);
    if (!header || !isWithinBudget(*header, kind))
        return std::nullopt;
    return header;
}

std::optional<BudgetedPictureFile> openBudgetedPicture(const std::filesystem::path& file, ContentPictureKind kind)
{
    std::optional<FileInput> input = FileInput::openIfExists(file, FollowLinks::yes, pictureFileLimit(kind));
    if (!input)
        return std::nullopt;
    // A PNG's signature and IHDR chunk say all; a JPEG, where the kind
    // takes one, is read whole, for its scans.
    constexpr std::size_t pngHeaderBytes = 8 + 8 + 13;
    std::string bytes(pngHeaderBytes, '\0');
    bytes.resize(input->read(bytes.data(), bytes.size()));
    const std::optional<PictureHeader> start = readPictureHeader(bytes);
    if (takesFormat(kind, PictureFormat::jpeg) && (!start || start->format == PictureFormat::jpeg)
        && input->sizeAtOpen() > bytes.size()) {
        std::string rest(input->sizeAtOpen() - bytes.size(), '\0');
        rest.resize(input->read(rest.data(), rest.size()));
        bytes += rest;
    }
    const std::optional<PictureHeader> header = budgetedPictureHeader(bytes, kind);
    if (!header)
        return std::nullopt;
    return BudgetedPictureFile {*header, std::move(*input), std::move(bytes)};
}

std::optional<PictureHeader> budgetedPictureFileHeader(const std::filesystem::path& file, ContentPictureKind kind)
{
    try {
        const std::optional<BudgetedPictureFile> opened = openBudgetedPicture(file, kind);
        return opened ? std::optional<PictureHeader>(opened->header) : std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace pellowmar
