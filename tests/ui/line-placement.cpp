#include "tests/ui/line-placement.h"

#include "tests/ui/text-lines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace pellowmar::test {

namespace {

// The blank sides of the first and last characters of a line, in points: from
// where the character's box starts to where its ink starts, and from where
// its ink ends to where its box ends (its advance and the letter spacing).
struct BlankSides {
    double before;
    double after;
};

BlankSides blankSides(const QFont& font, QChar first, QChar last)
{
    QFont plain = font;
    const double spacing = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(plain);
    // A character outside the basic plane has no box of its own here: its
    // sides count as ink.
    const double before = first.isSurrogate() ? 0 : metrics.boundingRect(first).left();
    const double after
        = last.isSurrogate() ? 0 : metrics.horizontalAdvance(last) + spacing - metrics.boundingRect(last).right();
    return {before, after};
}

// Where each line is drawn down the text, in points from the top of its
// item: the lines stacked as the text stacks them (each as high as its fonts
// make it times the line height, or the fixed line height), placed in the
// box by the vertical alignment. One more entry than lines: the bottom of the
// last one.
std::vector<double> lineTops(const QQuickItem& text, const TextLines& laidOut)
{
    const bool fixed = text.property("lineHeightMode").toInt() == 1; // Text.FixedHeight
    const double lineHeight = text.property("lineHeight").toDouble();
    std::vector<double> tops;
    double y = 0;
    for (const TextLines::Line& line : laidOut.lines) {
        tops.push_back(y);
        y += fixed ? lineHeight : line.height * lineHeight;
    }
    tops.push_back(y);
    const double topPadding = text.property("topPadding").toDouble();
    const double room = text.height() - topPadding - text.property("bottomPadding").toDouble() - y;
    const int alignment = text.property("verticalAlignment").toInt();
    const double offset
        = topPadding + (alignment == Qt::AlignBottom ? room : alignment == Qt::AlignVCenter ? room / 2 : 0);
    for (double& top : tops)
        top += offset;
    return tops;
}

// The leftmost and rightmost columns with ink in the rows from `top` to
// `bottom` of the text drawn alone, in its pixels; none when those rows are
// blank. A pixel counts as ink where it is more opaque than the faint edge of
// a glyph.
std::optional<std::pair<int, int>> inkColumns(const QImage& drawn, int top, int bottom)
{
    std::optional<std::pair<int, int>> columns;
    for (int y = std::max(0, top); y < std::min(bottom, drawn.height()); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(row[x]) <= 64)
                continue;
            columns = columns ? std::pair(std::min(columns->first, x), std::max(columns->second, x)) : std::pair(x, x);
        }
    }
    return columns;
}

} // namespace

std::vector<DrawnLine> drawnLines(QQuickItem& text)
{
    if (!text.window())
        return {};
    const double scale = text.window()->effectiveDevicePixelRatio();
    const QSharedPointer<QQuickItemGrabResult> grab
        = text.grabToImage(QSize(qRound(text.width() * scale), qRound(text.height() * scale)));
    if (!grab || !QTest::qWaitFor([&] { return !grab->image().isNull(); }, 5000))
        return {};
    const QImage drawn = grab->image().convertToFormat(QImage::Format_ARGB32);
    const double pixelsAcross = drawn.width() / text.width();
    const double pixelsDown = drawn.height() / text.height();
    // Drawing lays the text out first, so its lines are read afterwards.
    const TextLines laidOut = laidOutLines(text);
    if (laidOut.lines.size() < 2 || int(laidOut.lines.size()) != text.property("lineCount").toInt())
        return {};

    const std::vector<double> tops = lineTops(text, laidOut);
    const double boxLeft = text.property("leftPadding").toDouble();
    const double boxRight = text.width() - text.property("rightPadding").toDouble();
    const QFont font = text.property("font").value<QFont>();
    std::vector<DrawnLine> lines;
    for (std::size_t i = 0; i < laidOut.lines.size(); ++i) {
        const QString line = laidOut.text.mid(laidOut.lines[i].start, laidOut.lines[i].length).trimmed();
        if (line.isEmpty())
            continue;
        const auto ink = inkColumns(drawn, qRound(tops[i] * pixelsDown), qRound(tops[i + 1] * pixelsDown));
        if (!ink)
            return {};
        const BlankSides blank = blankSides(font, line.front(), line.back());
        const double inkLeft = ink->first / pixelsAcross;
        const double inkRight = (ink->second + 1) / pixelsAcross;
        lines.push_back({line, inkLeft - blank.before - boxLeft, boxRight - inkRight - blank.after});
    }
    return lines;
}

std::optional<QString> misplacedLines(QQuickItem& text)
{
    const int alignment = text.property("effectiveHorizontalAlignment").toInt();
    const bool centred = alignment == Qt::AlignHCenter;
    // A selectable text's lines are placed by its document, whole.
    if (!text.inherits("QQuickText") || (!centred && alignment != Qt::AlignRight)
        || text.property("lineCount").toInt() < 2 || text.property("truncated").toBool())
        return std::nullopt;
    const std::vector<DrawnLine> lines = drawnLines(text);
    if (lines.empty())
        return QStringLiteral("cannot be read line by line: a line has no ink where it should be drawn");
    for (const DrawnLine& line : lines) {
        const bool placed = centred ? std::abs(line.left - line.right) <= linePlacementTolerance
                                    : std::abs(line.right) <= linePlacementTolerance;
        if (!placed)
            return QStringLiteral("draws the line \"%1\" %2 px from the left of its box and %3 px from the right (%4)")
                .arg(line.text, QString::number(line.left, 'f', 1), QString::number(line.right, 'f', 1),
                    centred ? QStringLiteral("centred") : QStringLiteral("right-aligned"));
    }
    return std::nullopt;
}

} // namespace pellowmar::test
