#pragma once
// Building the stage geometry: the default grid the player uses before the
// widgets have been measured, and a geometry from widget frames measured on
// screen. The value type itself is shared with the choreographies.
#include "base/geometry.h"
#include "content/grid-size.h"
#include "performance/stage-geometry.h"

#include <vector>

namespace pellowmar {

// The player's default tile side and gap, in points.
inline constexpr double defaultStageSide = 164;
inline constexpr double defaultStageGap = 16;

// Square cells of `side` with `gap` between them; cell i lies in row i div
// columns (row 0 on top) and column i mod columns; order is the identity.
StageGeometry stageGeometryGrid(int rows, int columns, double side, double gap);

// The default grid of `grid` (side 164, gap 16).
StageGeometry defaultStageGeometry(GridSize grid);

// A geometry from cell frames measured on screen (y down, one per cell in row
// order) and the order the grid fitting found. The stage origin becomes the
// bottom-left corner of the frames' union, with y up.
StageGeometry measuredStageGeometry(GridSize grid, const std::vector<Rect>& screenFrames, std::vector<int> order);

} // namespace pellowmar
