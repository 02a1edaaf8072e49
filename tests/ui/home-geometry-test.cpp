/*
 * Pins the home page and slot grid geometry with worked numbers. The tests cover the compact and
 * wide page metrics on either side of 760 points, and which row and column pairs count as presets.
 * They also cover the grid diagram square, kept between 1 and 24 points, the slot cell size, the
 * cell centres, the nearest cell to a point, and what a slot card shows as it widens.
 */
#include "ui/logic/home-layout.h"
#include "ui/logic/slot-grid-geometry.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(HomePageGeometry, CompactUpTo760Points)
{
    // The standard window: 760 x 640, toolbar 66 + rule, action bar 64.
    const HomePageLayout standard = homePageLayout({760, 509});
    EXPECT_TRUE(standard.compact);
    EXPECT_EQ(standard.padding, 14);
    EXPECT_EQ(standard.sectionSpacing, 17);
    EXPECT_EQ(standard.layoutSpacing, 12);
    EXPECT_EQ(standard.cardGap, 8);
    EXPECT_EQ(standard.rightTopPadding, 16);
    EXPECT_EQ(standard.rightBottomPadding, 14);
    EXPECT_EQ(standard.stepThreeSize, 14);
    EXPECT_EQ(standard.countSize, 10);
    EXPECT_EQ(standard.leftWidth, 240);
    // The 509 points less 28 and less the 17-point section spacing, divided by 2.16.
    EXPECT_DOUBLE_EQ(standard.performerSectionHeight, (509 - 28 - 17) / 2.16);

    const HomePageLayout wide = homePageLayout({761, 509});
    EXPECT_FALSE(wide.compact);
    EXPECT_EQ(wide.padding, 22);
    EXPECT_EQ(wide.sectionSpacing, 22);
    EXPECT_EQ(wide.layoutSpacing, 17);
    EXPECT_EQ(wide.cardGap, 12);
    EXPECT_EQ(wide.rightTopPadding, 22);
    EXPECT_EQ(wide.stepThreeSize, 18);
    EXPECT_EQ(wide.countSize, 13);
    EXPECT_EQ(wide.leftWidth, 241); // floor(241.237)
}

TEST(HomePageGeometry, PresetsAreTheFourCards)
{
    EXPECT_TRUE(isPresetLayout(2, 2));
    EXPECT_TRUE(isPresetLayout(1, 4));
    EXPECT_TRUE(isPresetLayout(2, 3));
    EXPECT_TRUE(isPresetLayout(3, 3));
    EXPECT_FALSE(isPresetLayout(3, 2)); // rows and columns exchanged
    EXPECT_FALSE(isPresetLayout(1, 5));
}

TEST(GridDiagramGeometry, SquaresBetweenOneAnd24Points)
{
    // A 100 x 100 card leaves 72 x 72 inside its 14-point padding.
    EXPECT_NEAR(gridDiagramSquare({72, 72}, 3, 3), 64.0 / 3, 1e-9);
    EXPECT_EQ(gridDiagramSquare({72, 72}, 1, 4), 15);
    EXPECT_EQ(gridDiagramSquare({400, 400}, 2, 2), 24);
    EXPECT_EQ(gridDiagramSquare({2, 2}, 4, 6), 1);
}

TEST(SlotGridGeometry, ThreeByThreeIn700By500)
{
    const SlotGridLayout layout {700, 500, 3, 3, 2};
    const SlotCellSize size = slotCellSize(layout);
    EXPECT_EQ(size.gap, 22); // 22.4 rounded down to the half point
    EXPECT_EQ(size.side, 133); // byWidth 216, byHeight 133.33
    EXPECT_EQ(size.cardHeight, 148.5);
    // Centres step by side plus gap in x (133 + 22 = 155, so 195, 350, 505). In y they step by
    // cardHeight plus gap (148.5 + 22 = 170.5, so 79.25, 249.75, 420.25).
    EXPECT_EQ(slotCellCentre(layout, 0), (Point {195, 79.25}));
    EXPECT_EQ(slotCellCentre(layout, 1), (Point {350, 79.25}));
    EXPECT_EQ(slotCellCentre(layout, 4), (Point {350, 249.75}));
    EXPECT_EQ(slotCellCentre(layout, 8), (Point {505, 420.25}));
}

TEST(SlotGridGeometry, GapCapAndSmallestSide)
{
    // On a very large area the gap stops at 24 points.
    EXPECT_EQ(slotCellSize({3000, 3000, 2, 2, 1}).gap, 24);
    const SlotCellSize tiny = slotCellSize({5, 5, 3, 3, 2});
    EXPECT_EQ(tiny.side, 1);
    EXPECT_GT(tiny.cardHeight, 0);
}

TEST(SlotGridGeometry, NearestCell)
{
    const SlotGridLayout single {300, 300, 1, 1, 1};
    // A point far outside the grid still picks the only cell.
    EXPECT_EQ(nearestSlotCell(single, {-500, 900}), 0);

    const SlotGridLayout layout {700, 500, 3, 3, 2};
    EXPECT_EQ(nearestSlotCell(layout, {350, 249.75}), 4);
    EXPECT_EQ(nearestSlotCell(layout, {9000, 9000}), 8);
    // Exactly between cells 0 and 1: the lower index.
    EXPECT_EQ(nearestSlotCell(layout, {272.5, 79.25}), 0);
}

TEST(SlotCardGeometry, WhatACardShowsByWidth)
{
    // At width 55 the card shows only the image, whose height is 55 × 1.12 less a 2.5% inset on
    // each side.
    const SlotCardMetrics imageOnly = slotCardMetrics(55);
    EXPECT_FALSE(imageOnly.showsTitle);
    EXPECT_FALSE(imageOnly.showsBadge);
    EXPECT_EQ(imageOnly.textHeight, 0);
    EXPECT_DOUBLE_EQ(imageOnly.imageArea.height, 55 * 1.12 - 2 * 55 * 0.025);

    const SlotCardMetrics titleOnly = slotCardMetrics(95);
    EXPECT_TRUE(titleOnly.showsTitle);
    EXPECT_FALSE(titleOnly.showsDetail);
    EXPECT_EQ(titleOnly.titleSize, 9);
    // The text height is the top spacing (2.9% of the width) plus one title line at 1.25 × 9.
    EXPECT_DOUBLE_EQ(titleOnly.textHeight, 95 * 0.029 + 9 * 1.25);

    const SlotCardMetrics small = slotCardMetrics(133);
    EXPECT_TRUE(small.showsDetail);
    EXPECT_EQ(small.titleSize, 10); // 9.31 raised to the least
    EXPECT_EQ(small.detailSize, 8);
    EXPECT_EQ(small.badgeSize, 12);

    const SlotCardMetrics full = slotCardMetrics(200);
    EXPECT_DOUBLE_EQ(full.titleSize, 200 * 0.07);
    EXPECT_DOUBLE_EQ(full.detailSize, 200 * 0.054);
    EXPECT_DOUBLE_EQ(full.textHeight, 200 * 0.029 + full.titleSize * 1.25 + 200 * 0.004 + full.detailSize * 1.25);
    EXPECT_DOUBLE_EQ(full.badgeSize, 200 * 0.075);

    const SlotCardMetrics huge = slotCardMetrics(1000);
    // At width 1000 the sizes stop at their caps: title 25, detail 18, badge 22 and chip text 13.
    EXPECT_EQ(huge.titleSize, 25);
    EXPECT_EQ(huge.detailSize, 18);
    EXPECT_EQ(huge.badgeSize, 22);
    EXPECT_EQ(huge.chipTextSize, 13);
}

} // namespace
} // namespace pellowmar
