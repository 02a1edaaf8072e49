#pragma once
// Qt breaks Chinese and Japanese lines between any two characters, even inside
// a word ("デス" / "クトップ", "表示しま" / "す。"). The host's texts that wrap
// carry invisible word joiners where the interface language's rule
// (text/word-breaks.h) lets no line end, so that Qt's own line breaking keeps
// those words whole. The joiners belong to the layout: what the person's
// screen reader reads, and what the host reads back, is the text without them.
#include <QString>

class QLabel;

namespace pellowmar {

// `text` with word joiners for the process's interface language.
QString keepingWordsWhole(const QString& text);

// Shows the plain text `text` on `label`, wrapping its lines between words.
void setWrappedText(QLabel& label, const QString& text);
// The text a wrapped label shows, as it was given.
QString wrappedText(const QLabel& label);

} // namespace pellowmar
