/*
 * Holds the limits and the text, JSON and list forms of arrangement grids; each list is built
 * once, on first use, and shared.
 */
#include "content/grid-size.h"
#include "base/json.h"
#include "base/number-text.h"

#include <algorithm>

namespace pellowmar {

bool GridSize::isValid() const
{
    // Rows reach 4 and columns 6, but the nine-cell cap still refuses 2x5 (10 cells) and 3x4 (12).
    return rows >= 1 && rows <= 4 && columns >= 1 && columns <= 6 && rows * columns <= 9;
}

std::string GridSize::id() const
{
    return std::to_string(rows) + "x" + std::to_string(columns);
}

std::optional<GridSize> GridSize::fromText(std::string_view text)
{
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // Running while start equals the size reads the piece after the last x, and find's npos is
    // clamped to the end: "2xx3" gives 2x3, "ax2x2" skips a and gives 2x2, and "3x3x3" gives three
    // numbers and none.
    while (start <= text.size()) {
        const std::size_t cut = std::min(text.find('x', start), text.size());
        const std::string_view piece = text.substr(start, cut - start);
        if (!piece.empty()) {
            if (auto number = decimalInteger(piece))
                numbers.push_back(*number);
        }
        start = cut + 1;
    }
    if (numbers.size() != 2)
        return std::nullopt;
    const GridSize grid{numbers[0], numbers[1]};
    if (!grid.isValid())
        return std::nullopt;
    return grid;
}

const std::vector<GridSize>& GridSize::all()
{
    static const std::vector<GridSize> grids = [] {
        std::vector<GridSize> result;
        for (std::int64_t rows = 1; rows <= 4; ++rows) {
            for (std::int64_t columns = 1; columns <= 6; ++columns) {
                // Fifteen grids pass: six of one row, four of two, three of three and two of four.
                if (rows * columns <= 9)
                    result.push_back({rows, columns});
            }
        }
        return result;
    }();
    return grids;
}

const std::vector<GridSize>& GridSize::presets()
{
    static const std::vector<GridSize> grids{{2, 2}, {1, 4}, {2, 3}, {3, 3}};
    return grids;
}

const std::vector<GridSize>& GridSize::custom()
{
    static const std::vector<GridSize> grids = [] {
        std::vector<GridSize> result;
        for (const GridSize& grid : all()) {
            // All four presets are valid grids, so eleven remain.
            if (std::find(presets().begin(), presets().end(), grid) == presets().end())
                result.push_back(grid);
        }
        return result;
    }();
    return grids;
}

GridSize GridSize::fromJson(const Json& json)
{
    const JsonReader reader(json);
    // Values are taken as stored; callers check isValid.
    return {reader.required<std::int64_t>("rows"), reader.required<std::int64_t>("columns")};
}

Json GridSize::toJson() const
{
    return JsonWriter().set("rows", rows).set("columns", columns).take();
}

} // namespace pellowmar
