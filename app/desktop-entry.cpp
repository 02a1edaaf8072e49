#include "app/desktop-entry.h"

#include "app/build-configuration.h"
#include "base/file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace pellowmar {

namespace {

// An argument of the entry's Exec key: quoted, with the characters that
// desktop entries reserve inside quotes escaped.
QString quotedArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The key's value is itself a string in which a backslash is escaped.
    return quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
}

} // namespace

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
        .arg(quotedArgument(program));
}

QString userDesktopEntryPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return QDir(data).filePath(QStringLiteral("applications/") + QLatin1String(buildconfig::appID)
        + QStringLiteral(".desktop"));
}

bool installDesktopEntry(const QString& path, const QString& program)
{
    if (path.isEmpty())
        return false;
    const std::string text = desktopEntryText(program).toStdString();
    const std::filesystem::path file = path.toStdString();
    try {
        if (readFileIfExists(file) == text)
            return false;
        createDirectories(file.parent_path());
        writeFileAtomically(file, text);
    } catch (const std::exception& error) {
        qWarning("desktop entry: cannot write %s: %s", qPrintable(path), error.what());
        return false;
    }
    // Desktops find scheme handlers through this cache; without the tool the
    // entry is still read when the desktop next scans the folder.
    QProcess::startDetached(QStringLiteral("update-desktop-database"), {QFileInfo(path).absolutePath()});
    return true;
}

} // namespace pellowmar
