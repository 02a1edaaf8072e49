#pragma once
// Deciding whether the tiles found on screen form the grid the arrangement asks
// for, and if so where each cell lies.
#include "base/geometry.h"
#include "detection/tile-match.h"
#include "performance/stage-geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellowmar {

struct GalleryGrid {
    std::vector<TileMatch> tiles; // sorted by slot
    Rect frame; // union of the tile frames, global points, y down
    // Rectangles in slot order relative to `frame` with y up; `order` maps each
    // row-major cell (top row first) to its tile's index.
    StageGeometry geometry;
    std::vector<std::int64_t> identityOrder; // the slots in row-major cell order

    bool operator==(const GalleryGrid&) const = default;

    // Fits the tiles as rows x columns with fixed tolerances, or throws the
    // GalleryAlignmentError of the first check that fails. Without expected slots
    // the grid expects 0 to rows x columns - 1. `regroup` lets the fit tell a
    // different arrangement of the right tiles from an untidy one.
    static GalleryGrid fit(const std::vector<TileMatch>& tiles, int rows, int columns,
        const std::optional<std::vector<std::int64_t>>& expected = std::nullopt, bool regroup = true);
};

// Whether two readings show the same tiles in the same places (within 0.75
// point), compared by slot.
bool framesMatch(const std::vector<TileMatch>& a, const std::vector<TileMatch>& b);
// Whether two geometries have the same grid and order and their rectangles
// agree within 0.75 point.
bool geometriesMatch(const StageGeometry& a, const StageGeometry& b);

} // namespace pellowmar
