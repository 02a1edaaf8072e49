#pragma once
// How the host draws a widget: the extension's picture of an entry, in the
// host's rendering mode. The host tints its desktop the way a system with
// tinted widgets does, so an entry that does not ask for full colour is shown
// desaturated; one that does is shown as the extension drew it.
#include "widget-host/widget-collection.h"
#include "widgets/widget-extension-interface.h"

namespace pellowmar {

RenderedWidget renderWidgetEntry(
    const WidgetExtension& extension, const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio);

// What the gallery shows for a kind in a family before it is placed: the
// extension's preview snapshot with the default configuration, else its
// placeholder; a null image when the extension gives neither.
QImage widgetPreview(const WidgetExtension& extension, const QString& kind, HostFamily family, qreal devicePixelRatio);

} // namespace pellowmar
