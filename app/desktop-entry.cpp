#include "app/desktop-entry.h"

#include "app/build-configuration.h"
#include "platform/desktop-entry-file.h"
#include "text/copy.h"

#include <utility>

namespace pellowmar {

namespace {

// What the entry says about the app, as a source text of the interface table.
constexpr const char* entryComment = "出演在桌面小组件之间演出";
constexpr const char* entryName = "pellowmar";

} // namespace

QString desktopEntryNameAndComment()
{
    const std::pair<UILanguage, std::vector<const char*>> locales[] {
        {UILanguage::zh, {"zh"}},
        {UILanguage::zhHant, {"zh_TW", "zh_HK", "zh_MO"}},
        {UILanguage::fr, {"fr"}},
        {UILanguage::de, {"de"}},
        {UILanguage::ja, {"ja"}},
        {UILanguage::ko, {"ko"}},
        {UILanguage::es, {"es"}},
    };
    auto line = [](const char* key, const std::string& value) {
        // A desktop entry value is one line.
        return QString::fromLatin1(key) + QString::fromStdString(value).simplified() + QLatin1Char('\n');
    };
    QString lines = line("Name=", Copy::text(entryName, UILanguage::en))
        + line("Comment=", Copy::text(entryComment, UILanguage::en));
    for (const auto& [language, codes] : locales) {
        for (const char* code : codes) {
            const std::string suffix = std::string("[") + code + "]=";
            lines += line(("Name" + suffix).c_str(), Copy::text(entryName, language));
            lines += line(("Comment" + suffix).c_str(), Copy::text(entryComment, language));
        }
    }
    return lines;
}

QString desktopEntryText(const QString& program)
{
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
    return writeDesktopEntry(path, desktopEntryText(program));
}

} // namespace pellowmar
