/*
 * Checks GalleryGrid::fit, which takes tiles found on screen (slot as style, frame and window id)
 * with the planned rows and columns, and either returns the grid's frame, a rect for each slot
 * relative to that frame, the slot in each cell and the tiles by slot, or throws a
 * GalleryAlignmentError. tileAt and regular lay tiles out row-major with a chosen side and gap. A
 * failure table pins which error each bad layout gives. The last test shows framesMatch and
 * geometriesMatch accept differences under three quarters of a point and no change in count, order
 * or grid.
 */
#include "detection/gallery-grid.h"

#include "detection/gallery-alignment-error.h"

#include <gtest/gtest.h>

#include <variant>

namespace pellowmar {
namespace {

    using E = GalleryAlignmentError;

    // A height of 0 means a square tile; the window id is set from the slot only so that each
    // tile's id differs.
    TileMatch tileAt(int slot, double x, double y, double side = 164, double height = 0)
    {
        TileMatch tile;
        tile.style = slot;
        tile.frame = Rect(x, y, side, height > 0 ? height : side);
        tile.windowID = 100 + slot;
        return tile;
    }

    // Slots placed in row-major cells of a regular grid at (left, top).
    std::vector<TileMatch> regular(const std::vector<int>& slotsByCell, int columns, double side = 164, double gap = 16,
        double left = 300, double top = 200)
    {
        std::vector<TileMatch> tiles;
        for (size_t cell = 0; cell < slotsByCell.size(); ++cell) {
            // Worked example: with 3 columns, side 164 and gap 16, cell 4 is at x = 300 + 1 × 180
            // = 480 and y = 200 + 1 × 180 = 380.
            const double x = left + static_cast<double>(cell % columns) * (side + gap);
            const double y = top + static_cast<double>(cell / columns) * (side + gap);
            tiles.push_back(tileAt(slotsByCell[cell], x, y, side));
        }
        return tiles;
    }

    TEST(GalleryGridFit, MeasuresARegularGrid)
    {
        // Reversed reading order: the fit must not depend on the capture's order.
        auto tiles = regular({0, 1, 2, 3, 4, 5}, 3);
        std::reverse(tiles.begin(), tiles.end());
        const GalleryGrid grid = GalleryGrid::fit(tiles, 2, 3);
        // The frame spans 3 × 164 + 2 × 16 = 524 across and 2 × 164 + 16 = 344 down, from the
        // top-left tile.
        EXPECT_EQ(grid.frame, Rect(300, 200, 524, 344));
        EXPECT_EQ(grid.geometry.grid, (GridSize {2, 3}));
        // Rects are indexed by slot and measured from the bottom of the frame: slots 0 to 2, on
        // the top row on screen, get y 180, and the bottom row gets y 0.
        const std::vector<Rect> rects {{0, 180, 164, 164}, {180, 180, 164, 164}, {360, 180, 164, 164},
            {0, 0, 164, 164}, {180, 0, 164, 164}, {360, 0, 164, 164}};
        EXPECT_EQ(grid.geometry.rects, rects);
        // Both lists give the slot in each cell, row-major.
        EXPECT_EQ(grid.geometry.order, (std::vector<int> {0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(grid.identityOrder, (std::vector<std::int64_t> {0, 1, 2, 3, 4, 5}));
        ASSERT_EQ(grid.tiles.size(), 6u);
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ(grid.tiles[slot].style, slot);

        // Widgets placed in another order: rects stay in slot order, `order`
        // and `identityOrder` say which slot sits in which cell.
        const GalleryGrid shuffled = GalleryGrid::fit(regular({4, 0, 5, 2, 1, 3}, 3), 2, 3);
        EXPECT_EQ(shuffled.identityOrder, (std::vector<std::int64_t> {4, 0, 5, 2, 1, 3}));
        EXPECT_EQ(shuffled.geometry.order, (std::vector<int> {4, 0, 5, 2, 1, 3}));
        // Slot 4 sits in cell 0 at the top left, so its rect is (0, 180); slot 3 sits in cell 5 at
        // the bottom right, so its rect is (360, 0).
        EXPECT_EQ(shuffled.geometry.rects[4], Rect(0, 180, 164, 164));
        EXPECT_EQ(shuffled.geometry.rects[3], Rect(360, 0, 164, 164));

        // Small misplacements within 3 points, one tile and no gaps at all.
        auto nudged = regular({0, 1, 2, 3}, 2);
        nudged[1].frame = nudged[1].frame.offsetBy(2.5, -2.5);
        EXPECT_NO_THROW(GalleryGrid::fit(nudged, 2, 2));
        // One tile gives one rect at the origin with the tile's own size, and the frame is the
        // tile's frame on screen.
        const GalleryGrid single = GalleryGrid::fit({tileAt(0, 50, 60, 329)}, 1, 1);
        EXPECT_EQ(single.geometry.rects, (std::vector<Rect> {{0, 0, 329, 329}}));
        EXPECT_EQ(single.frame, Rect(50, 60, 329, 329));
        EXPECT_NO_THROW(GalleryGrid::fit(regular({0, 1}, 2, 164, -1), 1, 2)) << "touching within a point";
        // With the failure table, this shows gaps from -1 to 100 points fit while -2 and 101 do
        // not.
        EXPECT_NO_THROW(GalleryGrid::fit(regular({0, 1}, 2, 164, 100), 1, 2));
    }

    TEST(GalleryGridFit, FailureTable)
    {
        // Both helpers take the tiles by value and return a changed copy, so each case starts from
        // an untouched layout.
        auto resized = [](std::vector<TileMatch> tiles, size_t index, double width, double height) {
            tiles[index].frame.size = {width, height};
            return tiles;
        };
        auto moved = [](std::vector<TileMatch> tiles, size_t index, double dx, double dy) {
            tiles[index].frame = tiles[index].frame.offsetBy(dx, dy);
            return tiles;
        };
        const auto twoByThree = regular({0, 1, 2, 3, 4, 5}, 3);
        const struct {
            const char* name;
            std::vector<TileMatch> tiles;
            int rows;
            int columns;
            std::optional<std::vector<std::int64_t>> expected;
            E error;
        } cases[] = {
            {"five rows", regular({0, 1, 2, 3, 4}, 1), 5, 1, std::nullopt, E(E::Irregular {{5, 1}})},
            {"seven columns", regular({0}, 1), 1, 7, std::nullopt, E(E::Irregular {{1, 7}})},
            {"twelve cells", regular({0}, 1), 3, 4, std::nullopt, E(E::Irregular {{3, 4}})},
            {"a slot read twice, others missing", regular({0, 3, 3}, 3), 2, 2, std::nullopt,
                E(E::Recognition {E::RecognitionCode::repeatedReading})},
            {"one expected slot not read", regular({0, 1, 2}, 3), 2, 2, std::vector<std::int64_t> {0, 1, 2, 3},
                E(E::Missing {{3}})},
            {"missing slots ascending", regular({2}, 1), 2, 2, std::nullopt, E(E::Missing {{0, 1, 3}})},
            {"an unexpected slot", regular({0, 1, 2, 3, 4}, 3), 2, 2, std::vector<std::int64_t> {0, 1, 2, 3},
                E(E::Extra {4, 5})},
            {"expected slots short of the grid", regular({0, 1, 2, 3}, 2), 2, 3, std::vector<std::int64_t> {0, 1, 2, 3},
                E(E::Recognition {E::RecognitionCode::incompleteReading})},
            {"mean width 99", regular({0, 1}, 2, 99), 1, 2, std::nullopt, E(E::Irregular {{1, 2}})},
            {"mean width 551", regular({0, 1}, 2, 551, 0, 0, 0), 1, 2, std::nullopt, E(E::Irregular {{1, 2}})},
            {"one tile 4.5 points wider than the mean", resized(regular({0, 1, 2, 3}, 2), 2, 170, 164), 2, 2, std::nullopt,
                E(E::Irregular {{2, 2}})},
            {"one tile 4 points taller than the mean", resized(regular({0, 1, 2, 3}, 2), 2, 164, 168), 2, 2, std::nullopt,
                E(E::Irregular {{2, 2}})},
            {"six in one row", regular({0, 1, 2, 3, 4, 5}, 6), 2, 3, std::nullopt, E(E::Layout {{2, 3}, {1, 6}})},
            {"three rows of two", regular({0, 1, 2, 3, 4, 5}, 2), 2, 3, std::nullopt, E(E::Layout {{2, 3}, {3, 2}})},
            {"four and two", regular({0, 1, 2, 3, 4, 5}, 4), 2, 3, std::nullopt, E(E::Irregular {{2, 3}})},
            {"gap of 101", regular({0, 1, 2, 3, 4, 5}, 3, 164, 101), 2, 3, std::nullopt, E(E::Irregular {{2, 3}})},
            {"overlapping by 2", regular({0, 1, 2, 3, 4, 5}, 3, 164, -2), 2, 3, std::nullopt, E(E::Irregular {{2, 3}})},
            {"one tile 4 points off", moved(twoByThree, 4, 4, 0), 2, 3, std::nullopt, E(E::Irregular {{2, 3}})},
            {"one tile 5 points low", moved(twoByThree, 1, 0, 5), 2, 3, std::nullopt, E(E::Irregular {{2, 3}})},
        };
        for (const auto& c : cases) {
            try {
                // fit must throw for every row; returning normally is recorded as a failure, and
                // the caught error must equal the expected case and payload.
                GalleryGrid::fit(c.tiles, c.rows, c.columns, c.expected);
                ADD_FAILURE() << c.name << ": fitted";
            } catch (const E& error) {
                EXPECT_EQ(error, c.error) << c.name << ": " << error.description();
            }
        }
    }

    TEST(GalleryGridComparisons, ToleranceOfThreeQuartersOfAPoint)
    {
        const auto before = regular({0, 1, 2, 3}, 2);
        // 0.74 and -0.74 still match, 0.75 does not, on each of x, y, width and height of one
        // tile.
        for (const auto& [shift, same] : {std::pair {0.74, true}, std::pair {0.75, false}, std::pair {-0.74, true}}) {
            for (int axis = 0; axis < 4; ++axis) {
                auto after = before;
                Rect& frame = after[2].frame;
                if (axis == 0)
                    frame.origin.x += shift;
                else if (axis == 1)
                    frame.origin.y += shift;
                else if (axis == 2)
                    frame.size.width += shift;
                else
                    frame.size.height += shift;
                // Reversing the list shows that tiles are matched by slot, not by position in the
                // list.
                std::reverse(after.begin(), after.end());
                EXPECT_EQ(framesMatch(before, after), same) << shift << " on axis " << axis;
            }
        }
        // A different tile count, or the same count with another set of slots, never matches.
        EXPECT_FALSE(framesMatch(before, regular({0, 1, 2}, 2)));
        EXPECT_FALSE(framesMatch(before, regular({0, 1, 2, 4}, 2)));

        const StageGeometry geometry = GalleryGrid::fit(before, 2, 2).geometry;
        StageGeometry nudged = geometry;
        nudged.rects[1].origin.x += 0.74;
        EXPECT_TRUE(geometriesMatch(geometry, nudged));
        // The 0.74 shift on x is still there; only this 0.75 on y makes the match fail.
        nudged.rects[1].origin.y += 0.75;
        EXPECT_FALSE(geometriesMatch(geometry, nudged));
        // Unlike the rects, order, grid and rect count get no tolerance: any change fails the
        // match.
        StageGeometry reordered = geometry;
        std::swap(reordered.order[0], reordered.order[1]);
        EXPECT_FALSE(geometriesMatch(geometry, reordered));
        StageGeometry regridded = geometry;
        regridded.grid = GridSize {1, 4};
        EXPECT_FALSE(geometriesMatch(geometry, regridded));
        StageGeometry shorter = geometry;
        shorter.rects.pop_back();
        EXPECT_FALSE(geometriesMatch(geometry, shorter));
    }

} // namespace
} // namespace pellowmar
