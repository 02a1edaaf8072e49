#include "tests/ui/text-lines.h"

#include "text/word-breaks.h"

#include <QFont>
#include <QQuickItem>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace pellowmar::test {

TextLines laidOutLines(const QQuickItem& item)
{
    TextLines laidOut;
    const int wrapMode = item.property("wrapMode").toInt();
    if (!item.inherits("QQuickText") || wrapMode == QTextOption::NoWrap)
        return laidOut;
    laidOut.text = item.property("text").toString();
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
        line.setLineWidth(number < narrower.size() ? narrower[number].toDouble() : width);
        laidOut.lines.push_back({line.textStart(), line.textLength(), line.height()});
    }
    layout.endLayout();
    return laidOut;
}

std::optional<QString> lineEndSplitsAWord(const QString& text, int start, int end, UILanguage language)
{
    if (end >= text.size() || end <= start)
        return std::nullopt;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    const auto quoted = [&](const char* what) {
        return QString::fromLatin1(what) + QStringLiteral(": \"") + text.mid(start, end - start) + QStringLiteral("\" / \"")
            + text.mid(end, 6) + QStringLiteral("…\"");
    };
    breaks.setPosition(end);
    if (!breaks.isAtBoundary())
        return quoted("breaks a word across lines");
    const std::vector<bool> allowed = lineEndsKeepingWords(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())), language);
    if (allowed[std::size_t(end)])
        return std::nullopt;
    for (int at = start + 1; at < end; ++at) {
        breaks.setPosition(at);
        if (allowed[std::size_t(at)] && breaks.isAtBoundary())
            return quoted("ends a line inside a word");
    }
    return std::nullopt;
}

} // namespace pellowmar::test
