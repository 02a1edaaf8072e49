/*
 * The plug-in path comes from widgetExtensionPath. widgetBuildFingerprint reads that plug-in's
 * build key, and widgetBuildAction compares it with the stored value and the promoted flag.
 * chooseStartAction separately maps the launch's page, publication, live and capture flags to a
 * start action.
 */
#include "app/model-start-rules.h"

#include "app/widget-host-files.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace pellowmar {

WidgetBuildAction widgetBuildAction(const std::optional<std::string>& fingerprint,
    const std::optional<std::string>& stored, bool promoted)
{
    // Without a fingerprint, only promoted content reloads, and the stored key is left as it is.
    if (!fingerprint)
        return {.reload = promoted, .store = std::nullopt};
    // For example, stored "a" and fingerprint "a" with no promotion do nothing; with promotion
    // they reload and store "a" again.
    if (stored == fingerprint && !promoted)
        return {};
    return {.reload = true, .store = fingerprint};
}

std::optional<std::string> widgetBuildFingerprint(const QString& pluginPath)
{
    if (pluginPath.isEmpty() || !QFileInfo::exists(pluginPath))
        return std::nullopt;
    // metaData reads the plug-in's embedded JSON without loading its code.
    const QPluginLoader loader(pluginPath);
    const QJsonValue value = loader.metaData().value(QStringLiteral("MetaData")).toObject().value(
        QStringLiteral("PellowmarBuildFingerprint"));
    if (!value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

QString widgetExtensionPath()
{
    for (const QString& candidate : widgetHostFileCandidates(QStringLiteral("PellowmarWidgets.so"))) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

StartAction chooseStartAction(const StartActionInputs& inputs)
{
    // An upgrade replacement decides the action alone, whatever the other flags say.
    if (inputs.automaticUpgradeReplacement)
        return inputs.page == AppPage::Place ? StartAction::showWindow : StartAction::contentLocate;
    if (!inputs.published || inputs.page != AppPage::Desktop || !inputs.live)
        return StartAction::showWindow;
    // Only a published, live desktop on the Desktop page gets here.
    return inputs.screenCapture ? StartAction::launchLocate : StartAction::relocationNeeded;
}

} // namespace pellowmar
