/*
 * Draws widget entries through the extension and keys those pictures. The key holds the entry's
 * full-colour flag beside the extension's render key, size and pixel ratio, so changing the tint
 * alone forces a redraw. After the extension draws, any non-null picture of an entry not asking
 * for full colour is desaturated.
 */
#include "widget-host/widget-rendering.h"

namespace pellowmar {

DrawnPictureKey drawnPictureKey(
    const WidgetExtension& extension, const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio)
{
    return {extension.renderKey(entry), entry.alwaysFullColor, displaySize, devicePixelRatio};
}

RenderedWidget renderWidgetEntry(
    const WidgetExtension& extension, const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio)
{
    RenderedWidget rendered = extension.render(entry, displaySize, devicePixelRatio);
    if (!entry.alwaysFullColor && !rendered.image.isNull()) {
        const QImage::Format format = rendered.image.format();
        // Going through 8-bit greyscale and back drops the colour but keeps the extension's pixel
        // format. The ratio is copied over so the grey picture keeps its size in points.
        QImage grey = rendered.image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(format);
        grey.setDevicePixelRatio(rendered.image.devicePixelRatio());
        rendered.image = std::move(grey);
    }
    return rendered;
}

std::optional<WidgetEntry> previewEntry(const WidgetExtension& extension, const QString& kind, HostFamily family)
{
    const int side = hostFamilySide(family);
    const WidgetContext context {hostFamilyName(family), QSizeF(side, side), true};
    // A kind with no normalized default is previewed with an empty configuration.
    const QJsonObject configuration = extension.normalizedConfiguration(kind, {}).value_or(QJsonObject {});
    std::optional<WidgetEntry> entry = extension.snapshot(kind, configuration, context);
    if (!entry)
        entry = extension.placeholder(kind, configuration, context);
    return entry;
}

} // namespace pellowmar
