#pragma once
// The lines of a wrapped Text item, laid out again as the item lays them out:
// at the width of its box, except the lines it was given narrower widths to
// end between Chinese or Japanese words (KitText.wordLines).
#include <QString>

#include <vector>

class QQuickItem;

namespace pellowmar::test {

struct TextLines {
    // The text as laid out, its line breaks written as line separators.
    QString text;
    struct Line {
        int start;
        int length;
        // As high as the fonts of its characters make it, before the
        // text's line height applies.
        double height;
    };
    std::vector<Line> lines;
};

// Empty for an item that is no Text or does not wrap.
TextLines laidOutLines(const QQuickItem& item);

} // namespace pellowmar::test
