#pragma once
// The app's desktop entry in the user's applications folder: how the desktop
// starts it and hands it "pellowmar:" links (the scheme handler). Written at
// every start when it is missing or names another program, so that a moved
// install keeps receiving its links.
#include <QString>

namespace pellowmar {

// The entry for the program at `program`.
QString desktopEntryText(const QString& program);

// The entry's Name and Comment lines in every interface language (see
// localizedDesktopEntryKey). The installed entry (packaging/) and the login
// item carry the same lines.
QString desktopEntryNameAndComment();

// "$XDG_DATA_HOME/applications/dev.pellowmar.app.desktop" (default under
// ~/.local/share); empty when there is no such folder.
QString userDesktopEntryPath();

// Writes the entry at `path` when it differs from what is there, and then
// asks the desktop to refresh its handler cache. Answers whether it wrote.
// Failures are logged; the app runs without the entry.
bool installDesktopEntry(const QString& path, const QString& program);

} // namespace pellowmar
