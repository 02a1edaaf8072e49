#pragma once
// The host's own entry in the desktop's applications menu, "pellowmar Widgets"
// in every interface language: it opens the widget gallery, which is how a
// person adds widgets without a terminal.
#include <QString>

namespace pellowmar {

// The entry for the host program at `program`.
QString hostDesktopEntryText(const QString& program);

// Writes the entry for this program into the user's applications folder when
// it is missing or names another program.
void installHostDesktopEntry();

} // namespace pellowmar
