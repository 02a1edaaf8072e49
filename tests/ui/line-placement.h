#pragma once
// Where the lines of a wrapped text are drawn, read from its pixels: the text
// is drawn alone, at the window's device pixel ratio, and each line's ink is
// read from the rows the text stacks that line in. A centred text leaves as
// much room on either side of each of its lines, a right-aligned one none on
// the right, whatever width a line was laid out at.
#include <QString>

#include <optional>
#include <vector>

class QQuickItem;

namespace pellowmar::test {

// Glyphs are placed on whole pixels, and the faint edge of a glyph may count
// as ink or not: a line may be off by this many points and still be placed
// right.
constexpr double linePlacementTolerance = 2;

struct DrawnLine {
    QString text;
    // The room between the sides of the text's box and the line, in points.
    // A glyph's own blank sides count as the line's (a line that ends in "。",
    // whose ink fills only the left of its box, reaches as far as one that
    // ends in a letter).
    double left;
    double right;
};

// The lines of `text`, a wrapped Text of several lines shown in a window, from
// the top, blank lines left out; empty for any other text and when a line has
// no ink in its rows.
std::vector<DrawnLine> drawnLines(QQuickItem& text);

// What is wrong where a centred or right-aligned text of several lines draws
// them (also that a line cannot be found); none for a text placed right and
// for any other text.
std::optional<QString> misplacedLines(QQuickItem& text);

} // namespace pellowmar::test
