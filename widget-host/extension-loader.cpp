/*
 * Finds and loads the widget extension plug-in. Candidate paths are tried in order: an environment
 * override, the executable's directory, then the build output when running from the build tree.
 * The first candidate that loads as a WidgetExtension is returned with its loader and its plug-in
 * metadata.
 */
#include "widget-host/extension-loader.h"

#include "platform/build-tree.h"
#include "widgets/widget-extension-interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace pellowmar {

QStringList extensionCandidates()
{
    QStringList candidates;
    const QByteArray override = qgetenv("PELLOWMAR_WIDGETS_PLUGIN");
    if (!override.isEmpty())
        candidates << QString::fromLocal8Bit(override);
    const QString name = QStringLiteral("PellowmarWidgets.so");
    candidates << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (runsFromBuildTree())
        candidates << QDir(QStringLiteral(PELLOWMAR_WIDGETS_BUILD_DIR)).filePath(name);
    // removeDuplicates keeps the first occurrence, so an override equal to a default path is tried
    // once, at its earlier place.
    candidates.removeDuplicates();
    return candidates;
}

LoadedExtension loadWidgetExtension()
{
    QStringList failures;
    for (const QString& candidate : extensionCandidates()) {
        if (!QFileInfo::exists(candidate)) {
            failures << candidate + ": no such file";
            continue;
        }
        auto loader = std::make_unique<QPluginLoader>(candidate);
        QObject* instance = loader->instance();
        auto* extension = qobject_cast<WidgetExtension*>(instance);
        if (!extension) {
            // A non-null instance of the wrong type is reported as such, and a failed load by the
            // loader's error text.
            failures << candidate + ": " + (instance ? QStringLiteral("not a widget extension") : loader->errorString());
            continue;
        }
        // The plug-in's own metadata sits under "MetaData"; if absent, an empty object results.
        const QJsonObject metadata = loader->metaData().value(QLatin1String("MetaData")).toObject();
        return {std::move(loader), extension, metadata};
    }
    // Reached only when every candidate failed; the message lists each one with its reason, joined
    // by semicolons.
    throw std::runtime_error(("the widget extension could not be loaded (" + failures.join("; ") + ")").toStdString());
}

} // namespace pellowmar
