/*
 * Builds the three hand cursors as outline tables in the 32 x 32 image and hands them out by
 * cursor kind. Small helpers make move, line and curve steps. Each shape function returns a
 * drawing with its hand outline, knuckle points where it has them, and the shared cuff.
 * cursorDrawing builds all three once and indexes them by the enum's value.
 */
#include "ui/logic/cursor-shapes.h"

namespace pellowmar {

namespace {

OutlineStep M(double x, double y) { return {OutlineStep::move, {x, y}, {}, {}}; }
OutlineStep L(double x, double y) { return {OutlineStep::line, {x, y}, {}, {}}; }
// The end point first, then the two control points.
OutlineStep C(double x, double y, double c1x, double c1y, double c2x, double c2y)
{
    return {OutlineStep::curve, {x, y}, {c1x, c1y}, {c2x, c2y}};
}

Outline cuff()
{
    // Every drawing takes this cuff, so changing it moves the cuff of all three hands.
    return {M(10.5, 24.5), L(24, 24.5), L(23, 29), L(11, 29)};
}

CursorDrawing pointing()
{
    CursorDrawing d;
    d.hand = {M(12, 25), L(5.5, 17), C(8.5, 14.5, 3, 14, 6, 12), L(10, 16), L(10, 5), C(14, 5, 10, 2, 14, 2),
        L(14, 12), C(18, 13, 15, 10, 18, 10), C(22, 14, 19, 11, 22, 12), C(26, 16, 24, 12, 26, 14), L(25.5, 20),
        C(23, 25, 25.5, 22, 23, 23)};
    d.knuckles = {{14, 14}, {18, 14}, {22, 15}};
    d.cuff = cuff();
    return d;
}

CursorDrawing open()
{
    CursorDrawing d;
    d.hand = {M(11, 25), L(4, 17), C(7, 14, 1.5, 14, 4.5, 11.5), L(9, 16), L(7, 7), C(11, 6, 6.5, 4, 10.5, 3),
        L(13, 13), L(13, 4), C(17, 4, 13, 1, 17, 1), L(17, 13), L(19, 5), C(23, 6, 19.5, 2, 23.5, 3), L(21.5, 14),
        L(24, 9), C(27.5, 11, 25.5, 6.5, 29, 8), L(26, 20), C(23, 25, 25.5, 22, 23, 23)};
    // The open hand leaves knuckles empty, so it paints no knuckle strokes.
    d.cuff = cuff();
    return d;
}

CursorDrawing closed()
{
    CursorDrawing d;
    d.hand = {M(11, 25), C(7, 20, 9, 24, 7, 22), L(5, 16), C(8, 13, 3, 13, 6, 11), L(10, 15), L(9, 10),
        C(13, 9, 8.5, 7, 12.5, 6.5), C(17, 9, 13, 6, 17, 6), C(21, 10, 18, 6.5, 21.5, 7), C(25, 12, 22, 8, 25, 9),
        L(25, 20), C(23, 25, 25, 22, 23, 23)};
    d.knuckles = {{13, 10}, {17, 10}, {21, 11}};
    d.cuff = cuff();
    return d;
}

} // namespace

Point cursorHotSpot(InteractionCursor cursor)
{
    switch (cursor) {
    case InteractionCursor::point:
        // The pointing hand's spot sits near its raised fingertip, which the outline reaches at
        // about (12, 2); both grab kinds take the centre.
        return {12, 3};
    case InteractionCursor::grab:
    case InteractionCursor::grabbing:
        break;
    }
    return {16, 16};
}

const CursorDrawing& cursorDrawing(InteractionCursor cursor)
{
    // The order must follow point, grab, grabbing, since the cast enum value is the index.
    static const CursorDrawing drawings[] = {pointing(), open(), closed()};
    return drawings[static_cast<int>(cursor)];
}

} // namespace pellowmar
