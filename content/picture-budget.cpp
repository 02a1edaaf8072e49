#include "content/picture-budget.h"

#include "base/file.h"
#include "content/content-file-limits.h"

#include <string>

namespace pellowmar {

namespace {

struct KindLimits {
    std::size_t fileBytes;
    std::int64_t pixels;
    std::int64_t side;
};

KindLimits limitsOf(ContentPictureKind kind)
{
    switch (kind) {
    case ContentPictureKind::scenePicture:
        return {maxPictureBytes, maxScenePicturePixels, maxScenePictureSide};
    case ContentPictureKind::portrait:
        return {maxPictureBytes, maxPortraitPixels, maxPortraitSide};
    case ContentPictureKind::spritePart:
        return {maxPictureBytes, maxSpritePartPixels, maxSpritePartSide};
    case ContentPictureKind::spriteSheet:
        return {maxSpriteSheetBytes, maxSpriteSheetPixels, maxSpriteSheetSide};
    case ContentPictureKind::sitePortrait:
        return {maxSitePortraitBytes, maxSitePortraitPixels, maxSitePortraitSide};
    case ContentPictureKind::unpackedSpriteSheet:
        break;
    }
    return {maxSpriteSheetBytes, maxUnpackedSpriteSheetPixels, maxUnpackedSpriteSheetSide};
}

// Only scene pictures and the web site's pictures may be photographs; the
// sprite folder's pictures and the content's portraits are PNG by their format.
bool takesFormat(ContentPictureKind kind, PictureFormat format)
{
    return format == PictureFormat::png || kind == ContentPictureKind::scenePicture
        || kind == ContentPictureKind::sitePortrait;
}

} // namespace

bool keepsEveryCoefficient(const PictureHeader& header)
{
    return header.format == PictureFormat::jpeg && (header.progressive || header.scans > 1);
}

std::size_t pictureFileLimit(ContentPictureKind kind)
{
    return limitsOf(kind).fileBytes;
}

std::int64_t picturePixelBudget(ContentPictureKind kind)
{
    return limitsOf(kind).pixels;
}

std::int64_t pictureSideLimit(ContentPictureKind kind)
{
    return limitsOf(kind).side;
}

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

namespace {

// The header of the open picture file, judged: a PNG's signature and first
// chunk, kept in `start` for its decoder; a JPEG's scans counted through the
// whole file a piece at a time, where the kind takes one.
std::optional<PictureHeader> judgedFileHeader(FileInput& input, ContentPictureKind kind, std::string& start)
{
    constexpr std::size_t pngHeaderBytes = 8 + 8 + 13;
    start.resize(pngHeaderBytes);
    start.resize(input.read(start.data(), start.size()));
    PictureHeaderReader reader;
    if (reader.read(start) && takesFormat(kind, PictureFormat::jpeg)) {
        std::string piece(FileInput::blockBytes, '\0');
        while (const std::size_t read = input.read(piece.data(), piece.size()))
            if (!reader.read(std::string_view(piece.data(), read)))
                break;
    }
    std::optional<PictureHeader> header = reader.header();
    if (!header || !isWithinBudget(*header, kind))
        return std::nullopt;
    return header;
}

} // namespace

std::optional<BudgetedPictureFile> openBudgetedPicture(const std::filesystem::path& file, ContentPictureKind kind)
{
    std::optional<FileInput> input = FileInput::openIfExists(file, FollowLinks::yes, pictureFileLimit(kind));
    if (!input)
        return std::nullopt;
    std::string start;
    const std::optional<PictureHeader> header = judgedFileHeader(*input, kind, start);
    if (!header)
        return std::nullopt;
    if (header->format == PictureFormat::jpeg) {
        // Its decoder reads the JPEG from its start once more, as the file
        // that was judged: one of another size since is no picture to read.
        std::optional<FileInput> again = FileInput::openIfExists(file, FollowLinks::yes, pictureFileLimit(kind));
        if (!again || again->sizeAtOpen() != input->sizeAtOpen())
            return std::nullopt;
        return BudgetedPictureFile {*header, std::move(*again), {}};
    }
    return BudgetedPictureFile {*header, std::move(*input), std::move(start)};
}

std::optional<PictureHeader> budgetedPictureFileHeader(const std::filesystem::path& file, ContentPictureKind kind)
{
    try {
        std::optional<FileInput> input = FileInput::openIfExists(file, FollowLinks::yes, pictureFileLimit(kind));
        std::string start;
        return input ? judgedFileHeader(*input, kind, start) : std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

} // namespace pellowmar
