#include "widget-host/widget-rendering.h"

namespace pellowmar {

RenderedWidget renderWidgetEntry(
    const WidgetExtension& extension, const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio)
{
    RenderedWidget rendered = extension.render(entry, displaySize, devicePixelRatio);
    if (!entry.alwaysFullColor && !rendered.image.isNull()) {
        const QImage::Format format = rendered.image.format();
        QImage grey = rendered.image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(format);
        grey.setDevicePixelRatio(rendered.image.devicePixelRatio());
        rendered.image = std::move(grey);
    }
    return rendered;
}

QImage widgetPreview(const WidgetExtension& extension, const QString& kind, HostFamily family, qreal devicePixelRatio)
{
    const int side = hostFamilySide(family);
    const WidgetContext context {hostFamilyName(family), QSizeF(side, side), true};
    const QJsonObject configuration = extension.normalizedConfiguration(kind, {}).value_or(QJsonObject {});
    std::optional<WidgetEntry> entry = extension.snapshot(kind, configuration, context);
    if (!entry)
        entry = extension.placeholder(kind, configuration, context);
    if (!entry)
        return {};
    return renderWidgetEntry(extension, *entry, QSizeF(side, side), devicePixelRatio).image;
}

} // namespace pellowmar
