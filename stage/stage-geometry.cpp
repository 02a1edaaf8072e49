#include "stage/stage-geometry.h"

namespace pellowmar {

StageGeometry stageGeometryGrid(int rows, int columns, double side, double gap)
{
    StageGeometry geometry;
    geometry.grid = GridSize {rows, columns};
    const int count = rows > 0 && columns > 0 ? rows * columns : 0;
    for (int i = 0; i < count; ++i) {
        const double x = (side + gap) * (i % columns);
        const double y = (side + gap) * (rows - 1 - i / columns);
        geometry.rects.emplace_back(x, y, side, side);
        geometry.order.push_back(i);
    }
    return geometry;
}

StageGeometry defaultStageGeometry(GridSize grid)
{
    return stageGeometryGrid(static_cast<int>(grid.rows), static_cast<int>(grid.columns), defaultStageSide, defaultStageGap);
}

StageGeometry measuredStageGeometry(GridSize grid, const std::vector<Rect>& screenFrames, std::vector<int> order)
{
    Rect all;
    for (const Rect& frame : screenFrames)
        all = all.united(frame);
    StageGeometry geometry;
    geometry.grid = grid;
    geometry.order = std::move(order);
    // Moving the union's left edge to x = 0 and flipping about its bottom edge
    // puts the stage origin at the union's bottom-left corner.
    for (const Rect& frame : screenFrames)
        geometry.rects.push_back(flippedY(frame.offsetBy(-all.minX(), 0), all.maxY()));
    return geometry;
}

} // namespace pellowmar
