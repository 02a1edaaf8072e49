#pragma once
// Reading a captured widget window back: the slot its code strip carries and,
// against reference tiles, how well the picture agrees with the expected scene.
#include "base/geometry.h"
#include "detection/tile-luminance.h"

#include <QColor>
#include <QImage>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace pellowmar {

// The widget host may draw a margin around a tile; these insets (points) are
// tried in order to find the tile inside the window.
inline constexpr std::array<double, 5> tileContentInsets {0, 4, 8, 12, 16};

// A reference signature must agree at least this well for a scene to count as
// confirmed.
inline constexpr double signatureThreshold = 0.72;

// Strict decode of a tile luminance buffer, upright first, then mirrored.
std::optional<int> decodeSlotCode(const TileLuminance& luminance);
// Lenient decode: one sample per cell on a single row, for strips too blurred
// for the strict decode.
std::optional<int> decodeSlotCodeLeniently(const TileLuminance& luminance);
// The slot carried by bits 4-15 of a strip, or nothing when the marks or the
// complements do not agree or the slot is above 8.
std::optional<int> checkSlotBits(const std::array<int, 12>& bits);

// 46 x 52 luminance values of a 64 x 64 rendering, mean removed and scaled to
// unit length (all zero for a uniform image).
using TileSignature = std::vector<double>;
TileSignature tileSignature(const QImage& image, const std::optional<QColor>& background = std::nullopt);
// Dot product over the shorter of the two.
double signatureSimilarity(const TileSignature& a, const TileSignature& b);

using ReferenceTiles = std::map<int, QImage>;
using ReferenceSignatures = std::map<int, TileSignature>;
// Each reference tile's signature over the widgets' container colour; computed
// once per locate run.
std::optional<ReferenceSignatures> referenceSignatures(const std::optional<ReferenceTiles>& tiles);

// The pixel rectangle of a window image at a content inset, or nothing when it
// cannot be made.
std::optional<QRect> tileCrop(const QImage& window, Size windowSize, double inset);

struct SlotReading {
    int slot = 0;
    double inset = 0;
    bool operator==(const SlotReading&) const = default;
};
// The first reading of a window: the first inset that decodes strictly, else the
// first that decodes leniently; nothing when the window carries no strip.
std::optional<SlotReading> readSlot(const QImage& window, Size windowSize);

struct TileIdentification {
    int slot = 0;
    double score = 1;
    double inset = 0;
    bool notFound = true;
};
// Reading against references (or without, which only re-selects the inset).
// A strict reading always wins over a lenient one; among readings of one kind
// the highest score wins, on equal scores the smaller inset.
TileIdentification identify(const QImage& window, const std::optional<ReferenceSignatures>& references,
    double width, double height);

} // namespace pellowmar
