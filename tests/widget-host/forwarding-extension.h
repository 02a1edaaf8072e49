#pragma once
// A widget extension that hands every call on to another one, for the test
// doubles that watch or hold a few of the calls and leave the rest to the
// real extension.
#include "widgets/widget-extension-interface.h"

namespace pellowmar::test {

class ForwardingExtension : public WidgetExtension {
public:
    explicit ForwardingExtension(const WidgetExtension& real)
        : real_(real)
    {
    }
    QList<WidgetKindDescription> kinds() const override { return real_.kinds(); }
    std::optional<QJsonObject> normalizedConfiguration(const QString& kind, const QJsonObject& values) const override
    {
        return real_.normalizedConfiguration(kind, values);
    }
    std::optional<WidgetEntry> placeholder(
        const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        return real_.placeholder(kind, configuration, context);
    }
    std::optional<WidgetEntry> snapshot(
        const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        return real_.snapshot(kind, configuration, context);
    }
    std::optional<WidgetTimeline> timeline(
        const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        return real_.timeline(kind, configuration, context);
    }
    RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const override
    {
        return real_.render(entry, displaySize, devicePixelRatio);
    }
    QByteArray renderKey(const WidgetEntry& entry) const override { return real_.renderKey(entry); }
    QString interfaceLanguage() const override { return real_.interfaceLanguage(); }

private:
    const WidgetExtension& real_;
};

} // namespace pellowmar::test
