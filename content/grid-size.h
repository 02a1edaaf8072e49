#pragma once
#include "base/json-fwd.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// Rows and columns of an arrangement. The type does not enforce the limits: every
// user checks `isValid` where it matters, because stored grids may break them.
struct GridSize {
    std::int64_t rows = 0;
    std::int64_t columns = 0;

    // Rows first, then columns: the order of `std::set<GridSize>`.
    auto operator<=>(const GridSize&) const = default;

    // 1 to 4 rows, 1 to 6 columns, at most 9 cells.
    bool isValid() const;
    std::int64_t cellCount() const { return rows * columns; }

    // "2x3" for two rows of three; also the grid text of the performer directory.
    std::string id() const;

    // Reads a grid text such as "3x3". The text is cut at every "x", empty pieces
    // dropped and pieces that are not decimal integers skipped; exactly two
    // integers must remain and name a valid grid.
    static std::optional<GridSize> fromText(std::string_view text);

    // Every valid grid, rows 1 to 4 outside, columns 1 to 6 inside.
    static const std::vector<GridSize>& all();
    // 2x2, 1x4, 2x3, 3x3.
    static const std::vector<GridSize>& presets();
    // `all()` without the presets, in the order of `all()`.
    static const std::vector<GridSize>& custom();

    static GridSize fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar

template <>
struct std::hash<pellowmar::GridSize> {
    std::size_t operator()(const pellowmar::GridSize& grid) const noexcept
    {
        const std::size_t rows = std::hash<std::int64_t>{}(grid.rows);
        return rows ^ (std::hash<std::int64_t>{}(grid.columns) + 0x9e3779b97f4a7c15ULL + (rows << 6) + (rows >> 2));
    }
};
