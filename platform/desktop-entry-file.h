#pragma once
// Desktop entries in the user's applications folder: how the desktop lists a
// program in its menus and starts it. Each program writes its own entry at
// every start when it is missing or names another place, so that a moved
// install keeps its entries right.
#include <QString>

#include <string_view>

namespace pellowmar {

// An argument of an entry's Exec key: as it is when it holds none of the
// characters desktop entries reserve (the plain form every launcher reads,
// xdg-open's own included, which takes the first word of Exec as the program,
// quotes and all), else quoted, with the characters reserved inside quotes
// escaped; a "%" is doubled, as a single one starts a field code. Empty for
// an argument with a control character, which no entry can hold: a line
// break would end the key and start another.
QString desktopEntryArgument(const QString& argument);

// The lines of an entry's `key` ("Name", "Comment") in every interface
// language, from the interface table's row of `source`: "Name=" in English,
// then "Name[fr]=" and so on, one line each. Simplified Chinese is "zh", which
// the desktop also finds for zh_CN and zh_SG; Traditional Chinese is written
// for zh_TW, zh_HK and zh_MO.
QString localizedDesktopEntryKey(const char* key, std::string_view source);

// "$XDG_DATA_HOME/applications/<id>.desktop" (default under ~/.local/share);
// empty when there is no such folder.
QString userApplicationEntryPath(const QString& id);

// Writes `text` at `path` when it differs from what is there, and then asks
// the desktop to refresh its handler cache. Answers whether it wrote. Failures
// are logged; the program runs without the entry.
bool writeDesktopEntry(const QString& path, const QString& text);

} // namespace pellowmar
