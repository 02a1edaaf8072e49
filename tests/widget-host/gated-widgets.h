#pragma once
// A widget extension for tests of the host program: the real one, whose
// drawings wait while the file named by PELLOWMAR_TEST_DRAWING_GATE is
// missing, and which adds a line to the file named by
// PELLOWMAR_TEST_DRAWING_LOG as each drawing begins ("began") and ends
// ("ended"), and as a host program loads it ("loaded"). A test sees the host while its pictures are still being drawn,
// as it is for seconds with costly scene pictures, without such pictures or a
// clock, and opens the gate by writing the file.
#include "widgets/widget-extension-interface.h"

#include <QObject>
#include <QPluginLoader>

namespace pellowmar {

class GatedWidgets : public QObject, public WidgetExtension {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PellowmarWidgetExtension_iid)
    Q_INTERFACES(pellowmar::WidgetExtension)

public:
    GatedWidgets();

    QList<WidgetKindDescription> kinds() const override { return real_->kinds(); }
    std::optional<QJsonObject> normalizedConfiguration(const QString& kind, const QJsonObject& values) const override
    {
        return real_->normalizedConfiguration(kind, values);
    }
    std::optional<WidgetEntry> placeholder(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        return real_->placeholder(kind, configuration, context);
    }
    std::optional<WidgetEntry> snapshot(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        return real_->snapshot(kind, configuration, context);
    }
    std::optional<WidgetTimeline> timeline(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        return real_->timeline(kind, configuration, context);
    }
    RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const override;
    QByteArray renderKey(const WidgetEntry& entry) const override { return real_->renderKey(entry); }
    QString interfaceLanguage() const override { return real_->interfaceLanguage(); }

private:
    QPluginLoader loader_;
    WidgetExtension* real_ = nullptr;
};

} // namespace pellowmar
