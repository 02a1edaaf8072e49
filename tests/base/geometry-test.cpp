#include "base/geometry.h"

#include <gtest/gtest.h>

using namespace pellowmar;

TEST(Rect, ContainmentIsHalfOpen)
{
    const Rect r(10, 20, 30, 40);
    EXPECT_TRUE(r.contains(Point {10, 20}));
    EXPECT_FALSE(r.contains(Point {40, 30}));
    EXPECT_FALSE(r.contains(Point {20, 60}));
    EXPECT_TRUE(r.contains(Point {39.999, 59.999}));
    EXPECT_TRUE(r.contains(Rect(10, 20, 30, 40)));
    EXPECT_FALSE(r.contains(Rect(10, 20, 30.5, 40)));
}

TEST(Rect, IntersectionUnionAndNegativeSizes)
{
    const Rect a(0, 0, 10, 10);
    EXPECT_EQ(a.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    EXPECT_FALSE(a.intersects(Rect(10, 0, 5, 5))); // touching edges share no area
    EXPECT_TRUE(a.intersection(Rect(20, 20, 1, 1)).isEmpty());
    EXPECT_EQ(a.united(Rect(20, -5, 1, 1)), Rect(0, -5, 21, 15));
    EXPECT_EQ(a.united(Rect()), a);
    const Rect negative(10, 10, -4, -6);
    EXPECT_EQ(negative.minX(), 6);
    EXPECT_EQ(negative.maxY(), 10);
    EXPECT_TRUE(negative.isEmpty());
    EXPECT_EQ(a.insetBy(2, 3), Rect(2, 3, 6, 4));
}

TEST(Rect, FlippingBetweenAxisConventionsKeepsTheTopEdge)
{
    // A rectangle near the top of a 1080-high screen (y down) is near the top of
    // the stage (y up): its maxY there is the stage height minus its minY here.
    const Rect onScreen(100, 50, 200, 120);
    const Rect onStage = flippedY(onScreen, 1080);
    EXPECT_EQ(onStage, Rect(100, 910, 200, 120));
    EXPECT_EQ(onStage.maxY(), 1080 - onScreen.minY());
    EXPECT_EQ(flippedY(onStage, 1080), onScreen);
    EXPECT_EQ(flippedY(Point {3, 4}, 10), (Point {3, 6}));
}
