/*
 * Adds invisible word joiners to text so that Qt wraps lines only between words, and removes them
 * again wherever the plain text is needed.
 */
#include "widget-host/word-wrapped-text.h"

#include "text/ui-language.h"
#include "text/word-breaks.h"

#include <QLabel>

namespace pellowmar {

QString keepingWordsWhole(const QString& text)
{
    // The QString's UTF-16 units are viewed as char16_t without copying, with its length in code
    // units.
    const std::u16string joined = withWordJoiners(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())),
        UILanguage::current());
    return QString::fromUtf16(joined.data(), qsizetype(joined.size()));
}

void setWrappedText(QLabel& label, const QString& text)
{
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(true);
    label.setText(keepingWordsWhole(text));
    // Screen readers get the text without the joiners that were added for the layout.
    label.setAccessibleName(text);
}

QString wrappedText(const QLabel& label)
{
    // Removes every word joiner from the label's shown text.
    return QString(label.text()).remove(QChar(wordJoiner));
}

} // namespace pellowmar
