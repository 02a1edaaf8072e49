/*
 * Builds the text of the host's entry for the desktop's applications menu and writes it for the
 * running program. The name and comment are given once per interface language, and the entry
 * starts the program with the gallery argument, without a terminal.
 */
#include "widget-host/host-desktop-entry.h"

#include "platform/desktop-entry-file.h"
#include "widget-host/window-identity.h"

#include <QCoreApplication>

#include <string_view>

namespace pellowmar {
namespace {

constexpr std::string_view nameSource = "pellowmar 小组件";
constexpr std::string_view commentSource = "把带编号的 pellowmar 小组件添加到桌面。";

} // namespace

QString hostDesktopEntryText(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\n") + localizedDesktopEntryKey("Name", nameSource)
        + localizedDesktopEntryKey("Comment", commentSource)
        + QStringLiteral("Exec=%1 gallery\nTerminal=false\nCategories=Utility;\n").arg(desktopEntryArgument(program));
}

void installHostDesktopEntry()
{
    const QString program = QCoreApplication::applicationFilePath();
    // An empty argument means no Exec line can name this program, so nothing is written.
    if (desktopEntryArgument(program).isEmpty()) {
        qWarning("desktop entry: no entry can name the program at %s", qPrintable(program));
        return;
    }
    writeDesktopEntry(userApplicationEntryPath(QLatin1String(widgetHostIdentity)), hostDesktopEntryText(program));
}

} // namespace pellowmar
