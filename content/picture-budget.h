#pragma once
// The rule every picture of a content version is held to, by whoever reads
// it: the app, the widgets and the install check. Each kind of picture has a
// file limit, the formats it comes in, a budget of pixels and a limit to
// either side (content/content-file-limits.h). A picture is judged by the
// size its header declares before anything is decoded: one beyond its
// kind's budget or side, in another format, or in a shape no encoder writes
// whose decoder would take more than the budget allows (a JPEG of more
// scans than the limit) is a damaged picture, shown as none and refused by
// the install check.
#include "base/file.h"
#include "content/picture-header.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

enum class ContentPictureKind {
    scenePicture, // a scene's picture under "Design/": PNG or JPEG
    portrait, // a performer's "portrait.png": PNG
    spritePart, // a patch state's picture or a prop atlas: PNG
    spriteSheet, // a sprite sheet read for its size and streamed into packed frames: PNG
    unpackedSpriteSheet, // a sprite sheet decoded whole, because it cannot be packed: PNG
    sitePortrait, // a portrait of the product's web site on a performer picker card: PNG or JPEG
};

// The largest file of the kind.
std::size_t pictureFileLimit(ContentPictureKind kind);
// The most pixels a picture of the kind may declare.
std::int64_t picturePixelBudget(ContentPictureKind kind);
// The longest side a picture of the kind may declare: a decode holds a few
// rows of the declared width beside the picture it makes.
std::int64_t pictureSideLimit(ContentPictureKind kind);

// Whether a picture of `kind` may declare `header`: a format the kind comes
// in, within the kind's budget and side limit, and for a JPEG one or three
// colour components, at most maxPictureScans scans and, when its decoder
// keeps the coefficients of the whole picture, at most
// maxPictureCoefficientBytes of them (which every shape within the budget
// keeps).
bool isWithinBudget(const PictureHeader& header, ContentPictureKind kind);

// Whether the decoder of the picture keeps the coefficients of the whole
// picture through its decode: a progressive JPEG, or one whose components
// come in scans of their own, is decoded scan after scan into them; a
// sequential one of a single scan, a row of blocks at a time.
bool keepsEveryCoefficient(const PictureHeader& header);

// The header of the picture in `bytes` when it is one `kind` may hold; no
// value for bytes without a header (readPictureHeader) or beyond the budget.
std::optional<PictureHeader> budgetedPictureHeader(std::string_view bytes, ContentPictureKind kind);

// The same for the picture file at `file`, read as every content file is
// (base/file's reader, within the kind's file limit; no value when it cannot
// be read) and only as far as its header needs: a PNG's first chunk, a JPEG
// through to its end marker, for its scans, a piece at a time and never held
// whole.
std::optional<PictureHeader> budgetedPictureFileHeader(const std::filesystem::path& file, ContentPictureKind kind);

// A picture file opened and judged as above, for a reader that goes on: its
// header, the file open where its decoder starts, and the bytes to hand that
// decoder before the rest of the file (a PNG's signature and first chunk,
// read for its header). A JPEG, read through for its header, is opened once
// more from its start, and is no value when its size has changed since. No
// value as above; throws FileError when the file cannot be opened or read.
struct BudgetedPictureFile {
    PictureHeader header;
    FileInput input;
    std::string bytes;
};
std::optional<BudgetedPictureFile> openBudgetedPicture(const std::filesystem::path& file, ContentPictureKind kind);

} // namespace pellowmar
