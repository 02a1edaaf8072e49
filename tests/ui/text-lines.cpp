/*
 * Re-lays a wrapped Text item's string with QTextLayout in its font and wrap mode, giving each
 * line the width the item gave it, and records where each line starts, its length and its natural
 * height.
 */
#include "tests/ui/text-lines.h"

#include <QFont>
#include <QQuickItem>
#include <QTextLayout>

namespace pellowmar::test {

TextLines laidOutLines(const QQuickItem& item)
{
    TextLines laidOut;
    const int wrapMode = item.property("wrapMode").toInt();
    if (!item.inherits("QQuickText") || wrapMode == QTextOption::NoWrap)
        return laidOut;
    laidOut.text = item.property("text").toString();
    // Turns newlines into line separators so the single layout breaks the line there, as the item
    // shows it.
    laidOut.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QVariantList narrower = item.property("wordLines").toList();
    const double width
        = item.width() - item.property("leftPadding").toDouble() - item.property("rightPadding").toDouble();

    QTextLayout layout(laidOut.text, item.property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(wrapMode));
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const int number = int(laidOut.lines.size());
        // The nth line takes the nth entry of wordLines and later lines take the box width: with
        // wordLines [120, 90] and a 200-pixel box, the lines are 120, 90, 200, 200 and so on.
        line.setLineWidth(number < narrower.size() ? narrower[number].toDouble() : width);
        laidOut.lines.push_back({line.textStart(), line.textLength(), line.height()});
    }
    layout.endLayout();
    return laidOut;
}

} // namespace pellowmar::test
