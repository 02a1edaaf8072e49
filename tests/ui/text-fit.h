#pragma once
// The text-fit check of the render program: on a rendered window, every text
// shows whole inside its box, is cut with "…" only where the design lets it
// (KitText.truncates: a name on a card or a row), stays inside what clips it
// and the window, runs over no other text and no button it is not part of,
// draws each of its lines where its alignment puts them (line-placement.h),
// and, in Chinese and Japanese, ends its lines between words; in a language
// written without Chinese characters, no text shows any outside content names.
#include "text/ui-language.h"

#include <QString>
#include <QStringList>

class QQuickWindow;

namespace pellowmar::test {

// One line per text that does not fit, naming the text and the trouble.
QStringList textFitProblems(QQuickWindow& window, UILanguage language);

} // namespace pellowmar::test
