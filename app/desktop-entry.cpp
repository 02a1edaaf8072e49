/*
 * Builds the app's desktop entry text and writes it to the user's applications folder.
 * desktopEntryText places the localized Name and Comment lines between the fixed header and the
 * launch lines, filling Exec from desktopEntryArgument of the program path. installDesktopEntry
 * checks that argument first and only then hands the text to writeDesktopEntry.
 */
#include "app/desktop-entry.h"

#include "app/build-configuration.h"
#include "platform/desktop-entry-file.h"

namespace pellowmar {

namespace {

// What the entry says about the app, as a source text of the interface table.
constexpr const char* entryComment = "出演在桌面小组件之间演出";
constexpr const char* entryName = "pellowmar";

} // namespace

QString desktopEntryNameAndComment()
{
    return localizedDesktopEntryKey("Name", entryName) + localizedDesktopEntryKey("Comment", entryComment);
}

QString desktopEntryText(const QString& program)
{
    // The %u after the program lets the desktop pass an opened link to the app as an argument.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n")
        + desktopEntryNameAndComment()
        + QStringLiteral("Exec=%1 %u\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "MimeType=x-scheme-handler/pellowmar;\n"
                          "StartupWMClass=pellowmar\n")
        .arg(desktopEntryArgument(program));
}

QString userDesktopEntryPath()
{
    return userApplicationEntryPath(QLatin1String(buildconfig::appID));
}

bool installDesktopEntry(const QString& path, const QString& program)
{
    // With an empty argument the Exec line would read "Exec= %u", so nothing is written and false
    // is returned.
    if (desktopEntryArgument(program).isEmpty()) {
        qWarning("desktop entry: no entry can name the program at %s", qPrintable(program));
        return false;
    }
    return writeDesktopEntry(path, desktopEntryText(program));
}

} // namespace pellowmar
