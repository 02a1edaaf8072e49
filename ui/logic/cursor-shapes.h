#pragma once
// The three hand cursors of the window, drawn at run time: a pointing hand over
// buttons, an open hand over a slot card that can be picked up, a closed hand
// while a card is held. This file holds their outlines and hot spots in the
// 32 x 32 point cursor image (y grows downwards); ui/quick paints them.
#include "base/geometry.h"

#include <vector>

namespace pellowmar {

enum class InteractionCursor { point, grab, grabbing };

inline constexpr double cursorImageSize = 32;

// The pixel of the image the pointer position is.
Point cursorHotSpot(InteractionCursor cursor);

// One step of an outline: move, line, a cubic curve to `to` with two control
// points, or the close of the current figure.
struct OutlineStep {
    enum Kind { move, line, curve, close } kind = move;
    Point to;
    Point control1;
    Point control2;
};

// A sequence of figures; cursor outlines are closed when painted.
using Outline = std::vector<OutlineStep>;

struct CursorDrawing {
    Outline hand;
    // Short vertical knuckle strokes, each from the point 3 points down.
    std::vector<Point> knuckles;
    Outline cuff;
    // The small highlight on the cuff: a rounded rectangle.
    Rect cuffHighlight {19.5, 26, 2, 1.5};
    double cuffHighlightRadius = 0.5;
};

const CursorDrawing& cursorDrawing(InteractionCursor cursor);

// How the outlines are painted: a wide white stroke under the fill (the halo),
// then a thin ink stroke over it; round joins and caps.
inline constexpr double cursorHaloWidth = 3;
inline constexpr double cursorInkWidth = 1.25;
inline constexpr double cursorKnuckleWidth = 1;
inline constexpr double cursorKnuckleLength = 3;

} // namespace pellowmar
