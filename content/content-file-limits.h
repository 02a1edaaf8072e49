#pragma once
// How large each kind of file of a content version may be. Content arrives from
// the content service, and whatever lies in a version folder is read by the
// app, the widgets and the install checks through base/file's reader with the
// limit of its kind. Each limit stands far above the largest real file of its
// kind: a file beyond it is damaged content, refused before it is read, as a
// file that fails any other check of the version.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellowmar {

// Every start reads a version's index files and its performer's sprite data
// and performance document whole, each at the pace of its bytes, so their
// limits together bound the start: with every one of them at its limit at
// once, in the shape that holds the most values, the home page shows within
// about three times a normal start. Each stands some ten times above what a
// real file of its kind needs, no further.
// "catalog.json" and the story and performer scene listings: a few thousand
// scenes at most, a few hundred bytes each (the demo version's stories take
// 34 KB). Their scenes stream into their records as they are read, and a
// megabyte of the smallest scenes (some 6,000) takes about 50 ms on a fast
// machine.
inline constexpr std::size_t maxSceneListingBytes = std::size_t(4) << 20; // 4 MiB
// The manifests a version folder keeps, written from the content service's
// manifest, which arrives as a document of at most 8 MiB: the demo
// version's lists 277 files in 37 KB, about 135 bytes a file, so this holds
// some 60,000.
inline constexpr std::size_t maxManifestBytes = std::size_t(8) << 20; // 8 MiB
// "performer-directory.json": a few dozen performers; the demo version's
// lists thirteen in 16 KB, so this holds some 800.
inline constexpr std::size_t maxPerformerDirectoryBytes = std::size_t(1) << 20; // 1 MiB
// A sprite folder's "manifest.json", "registration.json", "patches.json" and
// "props.json": the registrations of a few thousand frames at most. The
// demo content's densest registrations take 138 bytes a frame and its
// cutting 37 (its largest, 1,429 frames, 198 KB): this holds some 15,000
// frames.
inline constexpr std::size_t maxSpriteDataBytes = std::size_t(2) << 20; // 2 MiB
// A sprite folder's "performance.json": a few hundred beats and texts; the
// demo content's largest takes 10 KB.
inline constexpr std::size_t maxPerformanceDocumentBytes = std::size_t(1) << 20; // 1 MiB

// A portrait, a scene picture, a patch state's picture or a prop atlas.
inline constexpr std::size_t maxPictureBytes = std::size_t(64) << 20; // 64 MiB
// A sprite sheet: every frame of every clip of a performer on one picture.
inline constexpr std::size_t maxSpriteSheetBytes = std::size_t(256) << 20; // 256 MiB

// The limit of an index file of a version (ContentManifest::indexFiles) by
// its name: the performer directory's, else a scene listing's.
constexpr std::size_t indexFileBytes(std::string_view name)
{
    return name == "performer-directory.json" ? maxPerformerDirectoryBytes : maxSceneListingBytes;
}

// How many pixels a picture of each kind may declare, and how long a side.
// A picture file can be small and still declare a size whose decoding takes
// minutes and gigabytes, so the size in its header is checked before anything
// is decoded. Its rows stream through the decoder, which holds two of them at
// up to 8 bytes a declared pixel (16-bit RGBA) and one more of 4, so a
// picture's width sets what a decode holds beside the picture it makes: a
// 16777216 x 1 picture within the pixel budget would take 320 MiB of rows.
// Each budget stands far above any real picture of its kind; a picture
// beyond its budget or side is a damaged one.
// The pictures read scaled (scene pictures and portraits) may be as long as
// a JPEG's header can say, 65,535 pixels a side, so that a panorama within
// the budget (20000 x 800) shows: a PNG's rows at that side take about
// 1.3 MB, a JPEG's decoder holds a few rows of blocks a eighth of that wide.
inline constexpr std::int64_t maxScaledPictureSide = 65535;
// A scene picture: shown as a thumbnail of at most 768 pixels a side.
inline constexpr std::int64_t maxScenePicturePixels = std::int64_t(1) << 24; // 4096 x 4096
inline constexpr std::int64_t maxScenePictureSide = maxScaledPictureSide;
// A performer portrait: shown as a thumbnail of at most 320 pixels a side.
inline constexpr std::int64_t maxPortraitPixels = std::int64_t(1) << 24; // 4096 x 4096
inline constexpr std::int64_t maxPortraitSide = maxScaledPictureSide;
// A patch state's picture or a prop atlas, held decoded while a performer plays;
// all of a performer's patch pictures and the images cut from its atlas
// together too. Decoded whole, within 16384 a side (a 16:1 panorama at the
// whole budget).
inline constexpr std::int64_t maxSpritePartPixels = std::int64_t(1) << 24; // 4096 x 4096
inline constexpr std::int64_t maxSpritePartSide = 16384;
// A sprite sheet: every frame of a performer, within 32768 pixels a side.
// Its rows stream through our own decoder into packed frames, so the whole
// sheet is never held; a packed sheet is 8-bit RGBA, so its rows at that side
// take 128 KiB each.
inline constexpr std::int64_t maxSpriteSheetPixels = std::int64_t(1) << 28; // 16384 x 16384
inline constexpr std::int64_t maxSpriteSheetSide = 32768;
// A sprite sheet that cannot be packed (another pixel format than 8-bit
// RGBA) is decoded whole, at 4 bytes a pixel whatever its depth, and its
// frames are cut from that: its own, smaller budget.
inline constexpr std::int64_t maxUnpackedSpriteSheetPixels = std::int64_t(1) << 24; // 4096 x 4096
inline constexpr std::int64_t maxUnpackedSpriteSheetSide = 16384;
// How many scans a JPEG picture may hold. A progressive decoder walks the
// coefficients of the whole picture once per scan, and a scan takes ten
// bytes, so a small file can hold a million of them; encoders write about ten.
inline constexpr int maxPictureScans = 100;
// What the coefficients of a JPEG of more than one scan may take: its
// decoder keeps those of the whole picture (2 bytes a sample of each
// component at its sampling, in whole units of it) whatever size it decodes
// to. A picture at the whole budget in full colour takes 96 MiB; one of any
// shape within the budget, its sides rounded up to whole units of the
// largest sampling (65280 x 257 in units of 32 pixels), under 108 MiB. So no
// picture within its budget is refused for them, and the decodes that keep
// them take turns within twice this in all (content/decode-memory-gate.h).
inline constexpr std::int64_t maxPictureCoefficientBytes = std::int64_t(108) << 20; // 108 MiB

// A portrait of the product's web site, which the performer picker shows on a
// card about 260 by 90 points: no file of a content version, but outside data
// all the same, downloaded and judged by the same rule. Its download stops at
// the limit; a real one is a few dozen kilobytes.
inline constexpr std::size_t maxSitePortraitBytes = std::size_t(4) << 20; // 4 MiB
inline constexpr std::int64_t maxSitePortraitPixels = std::int64_t(1) << 24; // 4096 x 4096
inline constexpr std::int64_t maxSitePortraitSide = maxScaledPictureSide;

} // namespace pellowmar
