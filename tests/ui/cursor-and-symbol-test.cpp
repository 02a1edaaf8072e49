/*
 * Checks the cursor drawings and the outline notation behind symbols. For cursors it checks the
 * hot spots, both in image points and as fractions of cursorImageSize, and that every drawn point
 * lies inside the image. For outlines it checks how move, line, horizontal, vertical, cubic,
 * quadratic, circle and close commands are parsed, and where parsing stops. For symbols it checks
 * that each one the views use stays in its box, and how the stroke width depends on weight and
 * size.
 */
#include "ui/logic/cursor-shapes.h"
#include "ui/logic/symbols.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(InteractionCursors, HotSpots)
{
    EXPECT_EQ(cursorHotSpot(InteractionCursor::point), (Point {12, 3}));
    EXPECT_EQ(cursorHotSpot(InteractionCursor::grab), (Point {16, 16}));
    EXPECT_EQ(cursorHotSpot(InteractionCursor::grabbing), (Point {16, 16}));
    // As a unit point of the image, as pointer styles take it.
    const Point p = cursorHotSpot(InteractionCursor::point);
    // 12 / 0.375 = 32 and 3 / 32 = 0.09375, so the image is 32 points on a side.
    EXPECT_DOUBLE_EQ(p.x / cursorImageSize, 0.375);
    EXPECT_DOUBLE_EQ(p.y / cursorImageSize, 0.09375);
}

TEST(InteractionCursors, DrawingsStayInsideTheImage)
{
    for (InteractionCursor cursor : {InteractionCursor::point, InteractionCursor::grab, InteractionCursor::grabbing}) {
        const CursorDrawing& d = cursorDrawing(cursor);
        ASSERT_FALSE(d.hand.empty());
        EXPECT_EQ(d.hand.front().kind, OutlineStep::move);
        for (const Outline* outline : {&d.hand, &d.cuff}) {
            for (const OutlineStep& step : *outline) {
                // Each step's end point, in both the hand and the cuff, must lie within the square
                // image.
                EXPECT_TRUE(Rect(0, 0, cursorImageSize, cursorImageSize).contains(step.to));
            }
        }
    }
    EXPECT_EQ(cursorDrawing(InteractionCursor::point).knuckles.size(), 3u);
    EXPECT_TRUE(cursorDrawing(InteractionCursor::grab).knuckles.empty());
}

TEST(Symbols, OutlineNotation)
{
    const Outline line = parseOutline("M1 2L3 4H5V6Z");
    ASSERT_EQ(line.size(), 5u);
    // H keeps the previous y (4) and changes x to 5; V then keeps x (5) and changes y to 6.
    EXPECT_EQ(line[2].to, (Point {5, 4}));
    EXPECT_EQ(line[3].to, (Point {5, 6}));
    EXPECT_EQ(line[4].kind, OutlineStep::close);

    const Outline curve = parseOutline("M0 0C1 2 3 4 5 6Q8 6 8 9");
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[1].control1, (Point {1, 2}));
    EXPECT_EQ(curve[1].control2, (Point {3, 4}));
    EXPECT_EQ(curve[1].to, (Point {5, 6}));
    EXPECT_EQ(curve[2].to, (Point {8, 9}));
    // The quadratic is stored as a cubic. Its first control point is the start plus two thirds of
    // the way to the written control: (5,6) + 2/3 · ((8,6) − (5,6)) = (7,6).
    EXPECT_EQ(curve[2].control1, (Point {7, 6}));

    // A circle is a closed figure of four quarter curves through its extremes.
    const Outline circle = parseOutline("O12 12 10");
    // Six steps: a move, four quarter curves and a close. From centre (12,12) with radius 10, step
    // 1 ends at y + 10 and step 3 ends at y − 10.
    ASSERT_EQ(circle.size(), 6u);
    EXPECT_EQ(circle[1].to, (Point {12, 22}));
    EXPECT_EQ(circle[3].to, (Point {12, 2}));

    // Reading stops at anything it does not know, keeping what came before.
    EXPECT_EQ(parseOutline("M1 1L2 2 X3 3").size(), 2u);
    // An unknown X stops reading after the move and the line. A move missing its y gives no steps
    // at all.
    EXPECT_EQ(parseOutline("M1").size(), 0u);
}

TEST(Symbols, TheViewsSymbolsAreDrawnInsideTheirBox)
{
    for (const char* name : {"checkmark", "xmark", "chevron.down", "chevron.left", "chevron.right", "pause", "play",
             "gearshape", "person.crop.circle", "person.crop.square.badge.exclamationmark", "exclamationmark.circle",
             "checkmark.circle.fill", "magnifyingglass", "triangle.fill", "photo", "lock", "lock.fill",
             "arrow.left.arrow.right", "display", "circle", "slider.horizontal.3", "rectangle.3.group", "internaldrive",
             "arrow.triangle.2.circlepath", "arrow.clockwise"}) {
        const auto& parts = symbolParts(name);
        ASSERT_FALSE(parts.empty()) << name;
        for (const SymbolPart& part : parts) {
            for (const OutlineStep& step : part.outline) {
                if (step.kind != OutlineStep::close) {
                    // The box is widened by 0.01 so that points on its edge pass despite rounding;
                    // close steps are not checked.
                    EXPECT_TRUE(Rect(0, 0, symbolBox + 0.01, symbolBox + 0.01).contains(step.to)) << name;
                }
            }
        }
    }
    // An unknown name gives an empty list of parts rather than failing.
    EXPECT_TRUE(symbolParts("no.such.symbol").empty());
    EXPECT_LT(symbolStrokeWidth(FontWeight::light), symbolStrokeWidth(FontWeight::regular));
    EXPECT_LT(symbolStrokeWidth(FontWeight::regular), symbolStrokeWidth(FontWeight::semibold));
}

TEST(Symbols, SmallSymbolsKeepTheWeightOfTheirText)
{
    // In points, for the regular weight: scaled with the symbol down to
    // 17.5 points, then no thinner.
    const struct {
        double side;
        double stroke;
    } cases[] = {{48, 1.7 * 2}, {24, 1.7}, {17.5, 1.7 * 17.5 / 24}, {11, 1.7 * 17.5 / 24}, {6, 1.7 * 17.5 / 24}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(symbolStrokePoints(FontWeight::regular, c.side), c.stroke) << c.side;
    // At least a pixel and a quarter wide at scale 1; the weights keep their order.
    EXPECT_GE(symbolStrokePoints(FontWeight::regular, 11), 1.2);
    EXPECT_LT(symbolStrokePoints(FontWeight::light, 11), symbolStrokePoints(FontWeight::regular, 11));
    EXPECT_LT(symbolStrokePoints(FontWeight::regular, 11), symbolStrokePoints(FontWeight::semibold, 11));
}

} // namespace
} // namespace pellowmar
