#include "app/desktop-entry.h"

#include "app/build-configuration.h"
#include "platform/desktop-entry-file.h"

namespace pellowmar {

QString desktopEntryText(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=pellowmar\n"
                          "Exec=%1 %u\n"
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
    return writeDesktopEntry(path, desktopEntryText(program));
}

} // namespace pellowmar
