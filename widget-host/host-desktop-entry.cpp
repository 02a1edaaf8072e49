#include "widget-host/host-desktop-entry.h"

#include "platform/desktop-entry-file.h"
#include "text/copy.h"
#include "widget-host/window-identity.h"

#include <QCoreApplication>

#include <string_view>

namespace pellowmar {
namespace {

constexpr std::string_view nameSource = "pellowmar 小组件";
constexpr std::string_view commentSource = "把带编号的 pellowmar 小组件添加到桌面。";

// The locale suffixes desktops look the keys up by. English is the entry's
// untranslated text.
QString localeOf(UILanguage language)
{
    switch (language) {
    case UILanguage::zh:
        return QStringLiteral("zh_CN");
    case UILanguage::zhHant:
        return QStringLiteral("zh_TW");
    default:
        return QString::fromLatin1(language.rawValue().data(), qsizetype(language.rawValue().size()));
    }
}

// The key in English, then the key of every other language.
QString localizedKey(const char* key, std::string_view source)
{
    QString lines = QStringLiteral("%1=%2\n").arg(QLatin1String(key), QString::fromStdString(Copy::text(source, UILanguage::en)));
    for (UILanguage language : UILanguage::allCases())
        if (language != UILanguage::en)
            lines += QStringLiteral("%1[%2]=%3\n")
                         .arg(QLatin1String(key), localeOf(language), QString::fromStdString(Copy::text(source, language)));
    return lines;
}

} // namespace

QString hostDesktopEntryText(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\n") + localizedKey("Name", nameSource)
        + localizedKey("Comment", commentSource)
        + QStringLiteral("Exec=%1 gallery\nTerminal=false\nCategories=Utility;\n").arg(desktopEntryArgument(program));
}

void installHostDesktopEntry()
{
    writeDesktopEntry(userApplicationEntryPath(QLatin1String(widgetHostIdentity)),
        hostDesktopEntryText(QCoreApplication::applicationFilePath()));
}

} // namespace pellowmar
