#pragma once
// Variants of a generated demo version at the limits the app reads content
// within, for measuring the app and for the tests of a start over such
// content. Each variant changes one kind of file and makes the version's
// manifest again:
// - catalog: "catalog.json" at its size limit, a scene's description padded;
// - catalog-scenes: "catalog.json" at its size limit made of tens of
//   thousands of small scenes, copies of one (of that performer's where the
//   file lists one) naming its picture;
// - directory: "performer-directory.json" at its size limit, a performer's
//   summary padded;
// - sheet: a performer's sprite sheet at its pixel budget (transparent, a
//   few megabytes on disk, streamed as it is written);
// - scenes: a performer's scene pictures at their pixel budget;
// - pictures: every portrait and every scene picture of the version at its
//   pixel budget, 16 bits a sample (a few hundred kilobytes each on disk, the
//   most a decoder can be made to work through within the budgets);
// - wide-pictures: the same as wide as their side limit allows, each row
//   the widest a decoder may be made to hold;
// - jpeg-scenes: every scene picture a progressive JPEG at its pixel budget,
//   whose decoder keeps every coefficient;
// - sheet-chunks: a performer's sprite sheet grown to the sheet's file limit
//   by empty chunks before its image data, its pixels unchanged;
// - portraits-chunks: every portrait grown so to 60 MiB;
// - sheet-idats: a performer's sprite sheet at the sheet's file limit made of
//   image data chunks of one byte each, its pixels unchanged.
// - catalog-nested, directory-nested, document-nested: "catalog.json",
//   "performer-directory.json" or a performer's "performance.json" at its
//   size limit with a member no reader looks at, arrays nested to the
//   nesting limit of a JSON text (base/json.h) over and over;
// - sprite-data-tiny, sprite-data-numbers: a performer's "registration.json"
//   and "manifest.json" at their size limit with a member no reader looks
//   at, an array of empty arrays or of zeros;
// - json-all: every index file of the version and every JSON file of a
//   performer's sprite folder at its size limit at once, each with a member
//   no reader looks at, an array of zeros: the most values a text may hold.
#include "content/content-manifest.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar::demo {

enum class Burden {
    catalog,
    catalogScenes,
    directory,
    sheet,
    scenes,
    pictures,
    widePictures,
    jpegScenes,
    catalogNested,
    directoryNested,
    documentNested,
    spriteDataTiny,
    spriteDataNumbers,
    jsonAll,
    sheetChunks,
    portraitsChunks,
    sheetIdats,
};

// "catalog", "catalog-scenes", "directory", "sheet", "scenes", "pictures",
// "wide-pictures", "jpeg-scenes", "catalog-nested", "directory-nested",
// "document-nested", "sprite-data-tiny", "sprite-data-numbers", "json-all",
// "sheet-chunks", "portraits-chunks" or "sheet-idats".
std::optional<Burden> burdenNamed(std::string_view name);

// Changes the generated version in `folder` as `burden` says (the sheet, the
// scene pictures and the performance document of `performer`; the pictures
// burdens take every performer's), then its ".manifest.json". Returns the
// new manifest; throws std::invalid_argument for a performer the version does
// not hold, and the file errors.
ContentManifest burdenDemoContent(const std::filesystem::path& folder, Burden burden, const std::string& performer);

// How writeStreamedPng stores its rows: RGBA of 8 or 16 bits a sample,
// each row under one PNG filter (0: the samples as they are).
struct StreamedPngFormat {
    int depth = 8;
    unsigned char filter = 0;
};

// Writes a PNG of `width` x `height` RGBA pixels, each row made by
// `row(y, bytes)` into its 4 x `width` samples (big-endian at 16 bits) as
// the format's filter leaves them, compressed as it is written: a picture of
// a gigabyte of pixels takes megabytes of memory at most.
void writeStreamedPng(const std::filesystem::path& path, int width, int height,
    const std::function<void(int y, unsigned char* bytes)>& row, StreamedPngFormat format = {});

} // namespace pellowmar::demo
