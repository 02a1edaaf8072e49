/*
 * Checks that recognized tiles form a regular rows-by-columns grid, and builds the stage geometry
 * from them. GalleryGrid::fit runs its checks in a fixed order: grid size, slot set, tile count,
 * tile side, optional regrouping, gaps, then each cell's place. It throws the
 * GalleryAlignmentError of the first check that fails, so the order decides which error the user
 * sees. The helpers hold the shared tolerances and the frame comparison that framesMatch and
 * geometriesMatch use to compare two readings or two geometries slot by slot.
 */
#include "detection/gallery-grid.h"

#include "detection/gallery-alignment-error.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace pellowmar {

namespace {

    using E = GalleryAlignmentError;

    // Tiles of one size class may differ by this much (points) in size and place.
    constexpr double sizeTolerance = 3;
    // A tile's top-left corner may lie at most this far from the place predicted from the first
    // column's left, the first row's top, the side and the gaps.
    constexpr double placeTolerance = 3;
    // When regrouping, a tile whose vertical centre lies within this of the current row's first
    // tile joins that row.
    constexpr double rowTolerance = 3;
    // The mean tile side must lie in this range, and the gaps between rows and between columns in
    // the range below; a gap of -1 lets neighbouring tiles overlap by up to a point.
    constexpr double minimumSide = 100;
    constexpr double maximumSide = 550;
    constexpr double minimumGap = -1;
    constexpr double maximumGap = 100;
    // Two frames count as the same only when x, y, width and height each differ by strictly less
    // than this.
    constexpr double sameFrameTolerance = 0.75;

    [[noreturn]] void irregular(int rows, int columns)
    {
        throw E(E::Irregular {GridSize {rows, columns}});
    }

    bool close(const Rect& a, const Rect& b)
    {
        return std::abs(a.minX() - b.minX()) < sameFrameTolerance && std::abs(a.minY() - b.minY()) < sameFrameTolerance
            && std::abs(a.width() - b.width()) < sameFrameTolerance
            && std::abs(a.height() - b.height()) < sameFrameTolerance;
    }

    std::vector<int> toSlotList(const std::vector<std::int64_t>& slots)
    {
        return {slots.begin(), slots.end()};
    }

} // namespace

GalleryGrid GalleryGrid::fit(const std::vector<TileMatch>& tiles, int rows, int columns,
    const std::optional<std::vector<std::int64_t>>& expectedSlots, bool regroup)
{
    // The grid may have 1 to 4 rows, 1 to 6 columns and at most nine cells, so 3 x 3 and 1 x 6
    // pass but 2 x 5 is irregular.
    if (rows < 1 || rows > 4 || columns < 1 || columns > 6 || rows * columns > 9)
        irregular(rows, columns);
    const int cells = rows * columns;

    std::vector<std::int64_t> expected;
    // Without a list, the slots 0 to cells - 1 are expected; for 2 x 3 that is 0 to 5.
    if (expectedSlots)
        expected = *expectedSlots;
    else
        for (int slot = 0; slot < cells; ++slot)
            expected.push_back(slot);

    std::set<std::int64_t> read;
    for (const TileMatch& tile : tiles) {
        // A slot read twice fails here, before the set comparisons, because the set would hide the
        // repeat.
        if (!read.insert(tile.style).second)
            throw E(E::Recognition {E::RecognitionCode::repeatedReading});
    }
    const std::set<std::int64_t> expectedSet(expected.begin(), expected.end());
    std::vector<std::int64_t> missing;
    // Missing slots are reported in ascending order, as the set iterates them. Only once none is
    // missing can a difference between the sets mean extra slots.
    for (std::int64_t slot : expectedSet) {
        if (!read.count(slot))
            missing.push_back(slot);
    }
    if (!missing.empty())
        throw E(E::Missing {toSlotList(missing)});
    if (read != expectedSet)
        throw E(E::Extra {cells, static_cast<int>(read.size())});
    // The slot sets can match while the count differs, when the expected list repeats a slot or
    // holds fewer than rows x columns entries.
    if (static_cast<int>(tiles.size()) != cells)
        throw E(E::Recognition {E::RecognitionCode::incompleteReading});

    double side = 0;
    for (const TileMatch& tile : tiles)
        side += tile.frame.width();
    // The side is the mean width. Each tile's width and height must then lie within 3 points of
    // it, so the tiles must be square.
    side /= cells;
    if (side < minimumSide || side > maximumSide)
        irregular(rows, columns);
    for (const TileMatch& tile : tiles) {
        if (std::abs(tile.frame.width() - side) > sizeTolerance || std::abs(tile.frame.height() - side) > sizeTolerance)
            irregular(rows, columns);
    }

    std::vector<TileMatch> sorted = tiles;
    // The tiles are stable-sorted by vertical centre, and rows are later taken as consecutive runs
    // of `columns` tiles from this order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const TileMatch& a, const TileMatch& b) { return a.frame.midY() < b.frame.midY(); });

    if (regroup) {
        // Rows as the tiles actually lie, to tell the user about a different
        // arrangement of the right widgets rather than an untidy one.
        std::vector<std::vector<const TileMatch*>> found;
        for (const TileMatch& tile : sorted) {
            // A tile joins the current row when its centre lies within rowTolerance of that row's
            // first tile; otherwise it starts a new row.
            if (!found.empty() && std::abs(tile.frame.midY() - found.back().front()->frame.midY()) <= rowTolerance)
                found.back().push_back(&tile);
            else
                found.push_back({&tile});
        }
        const int foundRows = static_cast<int>(found.size());
        const bool asAsked = foundRows == rows && static_cast<int>(found.front().size()) == columns;
        if (!asAsked) {
            const size_t length = found.front().size();
            const bool even = std::all_of(found.begin(), found.end(), [&](const auto& row) { return row.size() == length; });
            if (even) {
                bool fits = true;
                try {
                    // The tiles are fitted again as the found shape, without regrouping and
                    // expecting exactly the slots read. For example, asked for 2 x 3 and finding 3
                    // rows of 2: if 3 x 2 fits, a Layout error reports both sizes; otherwise the
                    // checks below continue with the asked shape.
                    fit(tiles, foundRows, static_cast<int>(length), std::vector<std::int64_t>(read.begin(), read.end()), false);
                } catch (const E&) {
                    fits = false;
                }
                if (fits)
                    throw E(E::Layout {GridSize {rows, columns}, GridSize {foundRows, static_cast<std::int64_t>(length)}});
            }
        }
    }

    // Rows of `columns` tiles from the top, each from left to right.
    std::vector<std::vector<TileMatch>> grid(rows);
    for (int r = 0; r < rows; ++r) {
        // Rows are cut from the vertical order by count alone, so a misplaced tile shows up only
        // in the placement check below.
        grid[r].assign(sorted.begin() + r * columns, sorted.begin() + (r + 1) * columns);
        std::stable_sort(grid[r].begin(), grid[r].end(),
            [](const TileMatch& a, const TileMatch& b) { return a.frame.midX() < b.frame.midX(); });
    }

    std::vector<double> columnLefts(columns, 0);
    std::vector<double> rowTops(rows, 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Each column's left is the mean of its tiles' minX over the rows, and each row's top
            // is the mean minY over the columns.
            columnLefts[c] += grid[r][c].frame.minX() / rows;
            rowTops[r] += grid[r][c].frame.minY() / columns;
        }
    }
    // Each gap comes from the first two averages: lefts 10 and 170 with side 150 give a gap of 10.
    // A single row or column gets a gap of 0.
    const double horizontalGap = columns > 1 ? columnLefts[1] - columnLefts[0] - side : 0;
    const double verticalGap = rows > 1 ? rowTops[1] - rowTops[0] - side : 0;
    for (double gap : {horizontalGap, verticalGap}) {
        if (gap < minimumGap || gap > maximumGap)
            irregular(rows, columns);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Rect& frame = grid[r][c].frame;
            // Each tile must lie within 3 points of its evenly spaced place; in the example above,
            // column 2 should start at 10 + 2 x 160 = 330.
            if (std::abs(frame.minX() - (columnLefts[0] + c * (side + horizontalGap))) > placeTolerance
                || std::abs(frame.minY() - (rowTops[0] + r * (side + verticalGap))) > placeTolerance)
                irregular(rows, columns);
        }
    }

    GalleryGrid result;
    // The output tiles are ordered by slot, so geometry.rects follow slot order too.
    result.tiles = tiles;
    std::stable_sort(result.tiles.begin(), result.tiles.end(),
        [](const TileMatch& a, const TileMatch& b) { return a.style < b.style; });
    for (const TileMatch& tile : result.tiles)
        result.frame = result.frame.united(tile.frame);
    result.geometry.grid = GridSize {rows, columns};
    // The rectangles are flipped to y up: with the frame spanning y 100 to 420, a tile whose maxY
    // is 250 gets y 170.
    for (const TileMatch& tile : result.tiles) {
        // Stage space: origin at the frame's bottom-left corner, y up.
        result.geometry.rects.emplace_back(tile.frame.minX() - result.frame.minX(),
            result.frame.maxY() - tile.frame.maxY(), tile.frame.width(), tile.frame.height());
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int slot = grid[r][c].style;
            // Slots are unique after the repeat check, so the search finds exactly one tile;
            // `order` maps each row-major cell to that tile's index in the slot-sorted list.
            const auto index = std::find_if(result.tiles.begin(), result.tiles.end(),
                                   [&](const TileMatch& t) { return t.style == slot; })
                - result.tiles.begin();
            result.geometry.order.push_back(static_cast<int>(index));
            result.identityOrder.push_back(slot);
        }
    }
    return result;
}

bool framesMatch(const std::vector<TileMatch>& a, const std::vector<TileMatch>& b)
{
    if (a.size() != b.size())
        return false;
    // Sorted copies make the comparison independent of input order; tiles with the same slot keep
    // their original relative order.
    auto bySlot = [](std::vector<TileMatch> tiles) {
        std::stable_sort(tiles.begin(), tiles.end(), [](const TileMatch& x, const TileMatch& y) { return x.style < y.style; });
        return tiles;
    };
    const auto left = bySlot(a);
    const auto right = bySlot(b);
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i].style != right[i].style || !close(left[i].frame, right[i].frame))
            return false;
    }
    return true;
}

bool geometriesMatch(const StageGeometry& a, const StageGeometry& b)
{
    // Grid and cell order must match exactly; only the rectangles are compared within the
    // tolerance.
    if (a.grid.rows != b.grid.rows || a.grid.columns != b.grid.columns || a.order != b.order
        || a.rects.size() != b.rects.size())
        return false;
    for (size_t i = 0; i < a.rects.size(); ++i) {
        if (!close(a.rects[i], b.rects[i]))
            return false;
    }
    return true;
}

} // namespace pellowmar
