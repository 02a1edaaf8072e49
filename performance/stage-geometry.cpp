/*
 * Grid operations over a stage held as one rectangle per slot plus a row-order list of slot
 * numbers. position maps a slot to its row and column through `order`, and neighbours builds on
 * it. edge judges a move's direction from the rectangles' centres instead. returnPath combines
 * neighbours and edge in a layered breadth-first search whose states remember the last move's
 * direction, so that turns can be counted. snakeRoute reads `order` directly, row by row.
 */
#include "performance/stage-geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

namespace pellowmar {

std::string_view rawValue(FlightEdge edge)
{
    switch (edge) {
    case FlightEdge::left:
        return "左";
    case FlightEdge::right:
        return "右";
    case FlightEdge::top:
        return "上";
    case FlightEdge::bottom:
        return "下";
    }
    return {};
}

double StageGeometry::characterSize() const
{
    if (rects.empty())
        return 0;
    double smallest = std::min(rects.front().width(), rects.front().height());
    for (const Rect& rect : rects)
        smallest = std::min(smallest, std::min(rect.width(), rect.height()));
    // Example: rectangles of 100×80 and 90×120 give a smallest side of 80, so 46.4.
    return 0.58 * smallest;
}

bool StageGeometry::isWholeGrid(GridSize expected) const
{
    // A negative product counts as zero cells.
    const auto cells = static_cast<std::size_t>(std::max<std::int64_t>(0, expected.rows * expected.columns));
    if (grid != expected || rects.size() != cells || order.size() != cells)
        return false;
    // Sorting a copy and matching it against 0..cells-1 proves `order` is a permutation; {0,0,2}
    // fails at i = 1, where 0 != 1.
    std::vector<int> slots = order;
    std::sort(slots.begin(), slots.end());
    for (std::size_t i = 0; i < cells; ++i)
        if (slots[i] != static_cast<int>(i))
            return false;
    return std::none_of(rects.begin(), rects.end(), [](const Rect& r) { return r.isEmpty(); });
}

std::optional<StageGeometry::GridPosition> StageGeometry::position(int slot) const
{
    if (grid.columns <= 0)
        return std::nullopt;
    const auto found = std::find(order.begin(), order.end(), slot);
    if (found == order.end())
        return std::nullopt;
    // Row-major index: with 3 columns, index 7 is row 2, column 1.
    const auto i = static_cast<std::int64_t>(found - order.begin());
    return GridPosition {static_cast<int>(i / grid.columns), static_cast<int>(i % grid.columns)};
}

std::vector<int> StageGeometry::neighbours(int slot) const
{
    std::vector<int> result;
    const auto here = position(slot);
    if (!here)
        return result;
    const auto at = [&](std::int64_t row, std::int64_t column) {
        if (row < 0 || row >= grid.rows || column < 0 || column >= grid.columns)
            return;
        const std::int64_t index = row * grid.columns + column;
        // `order` may be shorter than rows × columns; positions past its end are skipped, not
        // read.
        if (index < static_cast<std::int64_t>(order.size()))
            result.push_back(order[static_cast<std::size_t>(index)]);
    };
    // Above and below here mean grid rows; edge() judges the actual direction from the rectangles.
    at(here->row - 1, here->column);
    at(here->row + 1, here->column);
    at(here->row, here->column - 1);
    at(here->row, here->column + 1);
    return result;
}

FlightEdge StageGeometry::edge(int from, int to) const
{
    // Slots without a rectangle fall back to bottom instead of failing.
    const auto valid = [&](int slot) { return slot >= 0 && static_cast<std::size_t>(slot) < rects.size(); };
    if (!valid(from) || !valid(to))
        return FlightEdge::bottom;
    const Rect& a = rects[static_cast<std::size_t>(from)];
    const Rect& b = rects[static_cast<std::size_t>(to)];
    const double dx = b.midX() - a.midX();
    const double dy = b.midY() - a.midY();
    // Example: dx = 3 and dy = -5 give bottom, because |dy| is not smaller and b lies lower.
    if (std::abs(dy) < std::abs(dx))
        return dx > 0 ? FlightEdge::right : FlightEdge::left;
    return dy > 0 ? FlightEdge::top : FlightEdge::bottom;
}

namespace {

bool isVertical(FlightEdge edge) { return edge == FlightEdge::top || edge == FlightEdge::bottom; }

// A search state: a slot and the direction of the move that reached it
// (-1 for the starting state).
struct State {
    int slot;
    // Kept as int so that -1 can mark the start; otherwise it holds a FlightEdge value.
    int edge;
    auto operator<=>(const State&) const = default;
};

struct Cost {
    int moves;
    int turns;
    // The defaulted comparison orders by moves first and only then by turns, which is the search's
    // cost order.
    auto operator<=>(const Cost&) const = default;
};

} // namespace

std::vector<int> StageGeometry::returnPath(int from, int to) const
{
    if (from == to)
        return {from};
    std::map<State, Cost> costs;
    std::map<State, State> predecessors;
    const State start {from, -1};
    costs[start] = {0, 0};
    std::vector<State> frontier {start};
    // Every state in a frontier has the same move count. A state already queued in `next` whose
    // turns improve at that count is updated in place, and its later expansion reads the new cost
    // through costs.at. There are at most five states per slot, so the loop ends.
    while (!frontier.empty()) {
        std::vector<State> next;
        for (const State& state : frontier) {
            const Cost cost = costs.at(state);
            std::vector<std::pair<int, FlightEdge>> vertical;
            std::vector<std::pair<int, FlightEdge>> horizontal;
            for (int neighbour : neighbours(state.slot)) {
                const FlightEdge direction = edge(state.slot, neighbour);
                (isVertical(direction) ? vertical : horizontal).emplace_back(neighbour, direction);
            }
            // An equal cost never replaces a known one, so the first predecessor found wins;
            // trying vertical moves first makes them win such ties.
            vertical.insert(vertical.end(), horizontal.begin(), horizontal.end());
            for (const auto& [slot, direction] : vertical) {
                // The first move never counts as a turn. Example: right then top gives one turn,
                // and right then right gives none.
                const int turn = state.edge >= 0 && state.edge != static_cast<int>(direction) ? 1 : 0;
                const Cost newCost {cost.moves + 1, cost.turns + turn};
                const State candidate {slot, static_cast<int>(direction)};
                const auto known = costs.find(candidate);
                if (known != costs.end() && known->second <= newCost)
                    continue;
                if (known == costs.end())
                    next.push_back(candidate);
                costs[candidate] = newCost;
                predecessors.insert_or_assign(candidate, state);
            }
        }
        frontier = std::move(next);
    }

    // Fewest moves, then fewest turns, then a horizontal last move. Among states
    // still equal, the order of the edge cases decides, so the choice is stable.
    std::optional<State> best;
    std::tuple<int, int, int> bestKey {};
    for (const auto& [state, cost] : costs) {
        if (state.slot != to)
            continue;
        // 1 for a last move up or down, so a horizontal last move (0) sorts first.
        const int vertical = state.edge >= 0 && isVertical(static_cast<FlightEdge>(state.edge)) ? 1 : 0;
        const std::tuple<int, int, int> key {cost.moves, cost.turns, vertical};
        if (!best || key < bestKey) {
            best = state;
            bestKey = key;
        }
    }
    // No state reached `to`, for instance when `to` is not in `order`.
    if (!best)
        return {from};
    std::vector<int> path {best->slot};
    State current = *best;
    // The start state has no predecessor, so the walk stops there; the reversed path holds both
    // `from` and `to`.
    for (auto it = predecessors.find(current); it != predecessors.end(); it = predecessors.find(current)) {
        current = it->second;
        path.push_back(current.slot);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<int> snakeRoute(const StageGeometry& geometry)
{
    std::vector<int> route;
    const std::int64_t rows = geometry.grid.rows;
    const std::int64_t columns = geometry.grid.columns;
    if (rows <= 0 || columns <= 0)
        return route;
    for (std::int64_t r = 0; r < rows; ++r) {
        // Stops once a row would begin past the end of `order`.
        if (r * columns >= static_cast<std::int64_t>(geometry.order.size()))
            break;
        for (std::int64_t k = 0; k < columns; ++k) {
            // Example: a 2×3 grid with order a,b,c,d,e,f gives a,b,c,f,e,d.
            const std::int64_t c = r % 2 == 0 ? k : columns - 1 - k;
            const std::int64_t index = r * columns + c;
            if (index < static_cast<std::int64_t>(geometry.order.size()))
                route.push_back(geometry.order[static_cast<std::size_t>(index)]);
        }
    }
    return route;
}

} // namespace pellowmar
