/*
 * Builds the pieces of a desktop entry's text and writes entries into the user's applications
 * folder. desktopEntryArgument quotes and escapes an Exec argument, and localizedDesktopEntryKey
 * produces the translated key lines. userApplicationEntryPath locates the file. writeDesktopEntry
 * writes it only when its bytes change, then starts update-desktop-database without waiting for
 * it.
 */
#include "platform/desktop-entry-file.h"

#include "base/file.h"
#include "platform/detached-process.h"
#include "text/copy.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace pellowmar {

QString desktopEntryArgument(const QString& argument)
{
    // Empty marks failure; an empty argument itself does not return empty but comes out as a
    // quoted "" pair.
    if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return {};
    static const QString reserved = QStringLiteral(" \"'\\><~|&;$*?#()`");
    // Example: /usr/bin/app50% becomes /usr/bin/app50%%.
    if (!argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); }))
        return QString(argument).replace(QStringLiteral("%"), QStringLiteral("%%"));
    QString quoted = QStringLiteral("\"");
    // Example: /opt/my app$ becomes "/opt/my app\$", and the final pass then doubles that
    // backslash.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The key's value is itself a string in which a backslash is escaped.
    return quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("%"), QStringLiteral("%%"));
}

QString localizedDesktopEntryKey(const char* key, std::string_view source)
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
    // A value is one line.
    const auto value = [source](UILanguage language) {
        return QString::fromStdString(Copy::text(source, language)).simplified();
    };
    // The English line has no locale suffix, so it is the default the desktop falls back on.
    QString lines = QStringLiteral("%1=%2\n").arg(QLatin1String(key), value(UILanguage::en));
    for (const auto& [language, codes] : locales) {
        // One language can yield several lines, one per code, all with the same value.
        for (const char* code : codes)
            lines += QStringLiteral("%1[%2]=%3\n").arg(QLatin1String(key), QLatin1String(code), value(language));
    }
    return lines;
}

QString userApplicationEntryPath(const QString& id)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop"));
}

bool writeDesktopEntry(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    const std::string bytes = text.toStdString();
    const std::filesystem::path file = path.toStdString();
    try {
        // Identical contents return false without rewriting the file or refreshing the cache.
        if (readFileIfExists(file) == bytes)
            return false;
    } catch (const FileError& error) {
        // Unreadable (a FIFO or a folder in its place): replaced, as a
        // damaged entry is.
        qWarning("desktop entry: cannot read %s: %s", qPrintable(path), error.what());
    }
    try {
        // The parent folder is created first, since the write needs it.
        createDirectories(file.parent_path());
        writeFileAtomically(file, bytes);
    } catch (const std::exception& error) {
        qWarning("desktop entry: cannot write %s: %s", qPrintable(path), error.what());
        return false;
    }
    // Desktops find scheme handlers and menu entries through this cache;
    // without the tool the entry is still read when the desktop next scans
    // the folder.
    startDetachedProcess(QStringLiteral("update-desktop-database"), {QFileInfo(path).absolutePath()});
    return true;
}

} // namespace pellowmar
