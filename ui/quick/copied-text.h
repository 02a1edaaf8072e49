#pragma once
// A selectable text keeps its Chinese and Japanese words on one line with
// invisible word joiners (U+2060, FontsObject::keepWordsTogether). They belong
// to the layout, not to the text: what the user copies or selects, and what a
// screen reader reads, is the text without them.
#include "text/word-breaks.h"

#include <QString>

namespace pellowmar {

QString withoutWordJoiners(QString text);

// From the first call on, a text this app puts on the clipboard or on the X11
// selection loses its word joiners as soon as it is there. Texts other
// programs own are never touched. Needs the application object; calls after
// the first do nothing.
void keepWordJoinersOutOfCopies();

} // namespace pellowmar
