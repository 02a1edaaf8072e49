#pragma once
// The widget extension's entry: the plug-in object the host loads. It lists
// the ten widget kinds and answers for them with the providers and the view.
#include "widgets/widget-extension-interface.h"

#include <QObject>

namespace pellowmar {

class PellowmarWidgets : public QObject, public WidgetExtension {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PellowmarWidgetExtension_iid FILE "pellowmar-widgets-metadata.json")
    Q_INTERFACES(pellowmar::WidgetExtension)

public:
    QList<WidgetKindDescription> kinds() const override;
    std::optional<QJsonObject> normalizedConfiguration(const QString& kind, const QJsonObject& values) const override;
    std::optional<WidgetEntry> placeholder(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override;
    std::optional<WidgetEntry> snapshot(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override;
    std::optional<WidgetTimeline> timeline(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override;
    RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const override;
    QByteArray renderKey(const WidgetEntry& entry) const override;
    QString interfaceLanguage() const override;
};

} // namespace pellowmar
