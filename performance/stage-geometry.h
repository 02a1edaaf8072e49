#pragma once
// The slots of the stage as a value, and the grid operations the choreographies
// share: where a slot sits, which slots border it, which way a move goes and
// the way back from the end of a route to its start.
#include "base/geometry.h"
#include "content/grid-size.h"

#include <optional>
#include <string_view>
#include <vector>

namespace pellowmar {

// The direction of a move from one slot to a neighbouring one, named by the edge
// of the slot being left.
enum class FlightEdge { left, right, top, bottom };

// "左", "右", "上", "下".
std::string_view rawValue(FlightEdge edge);

struct StageGeometry {
    GridSize grid;
    // One rectangle per slot, indexed by slot number, in stage points with y
    // growing upwards (a rectangle's maxY is its top edge).
    std::vector<Rect> rects;
    // For each grid position in row order, row 0 first, the slot shown there.
    std::vector<int> order;

    bool operator==(const StageGeometry&) const = default;

    // 0.58 times the smallest width or height among the rectangles; needs at
    // least one rectangle (0 without).
    double characterSize() const;

    // The geometry is exactly `expected`: one non-empty rectangle per cell and
    // an order naming every slot once. The choreographies written for one
    // arrangement read fixed slots and route positions, so they need it whole.
    bool isWholeGrid(GridSize expected) const;

    struct GridPosition {
        int row = 0;
        int column = 0;
        bool operator==(const GridPosition&) const = default;
    };
    // The grid position of the slot's first occurrence in `order`; none when the
    // slot does not occur or the grid has no column.
    std::optional<GridPosition> position(int slot) const;

    // The slots above, below, left and right of `slot`, in that order, leaving
    // out positions outside the grid.
    std::vector<int> neighbours(int slot) const;

    // Direction of the move from slot a to slot b, from their rectangles' centres
    // (equal horizontal and vertical distances count as vertical).
    FlightEdge edge(int from, int to) const;

    // The way from `from` back to `to` with the fewest moves, then the fewest
    // turns, then a horizontal last move. `from` alone when `to` cannot be
    // reached or equals `from`.
    std::vector<int> returnPath(int from, int to) const;
};

// The snake order over the geometry's `order`: even rows left to right, odd rows
// right to left. Positions that `order` does not hold are left out.
std::vector<int> snakeRoute(const StageGeometry& geometry);

} // namespace pellowmar
