#pragma once
// How the host draws a widget: the extension's picture of an entry, in the
// host's rendering mode. The host tints its desktop the way a system with
// tinted widgets does, so an entry that does not ask for full colour is shown
// desaturated; one that does is shown as the extension drew it.
#include "widget-host/widget-collection.h"
#include "widgets/widget-extension-interface.h"

#include <QByteArray>
#include <QSizeF>

#include <optional>

namespace pellowmar {

// What a picture of the host is drawn from: the extension's key of the
// entry's view, the host's tint, and the pixels it is drawn at. A picture is
// drawn again only when its key changes.
struct DrawnPictureKey {
    QByteArray view;
    bool fullColor = true;
    QSizeF displaySize;
    qreal devicePixelRatio = 1;

    bool operator==(const DrawnPictureKey&) const = default;
};

// The key of `entry` drawn at `displaySize` points and `devicePixelRatio`.
DrawnPictureKey drawnPictureKey(
    const WidgetExtension& extension, const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio);

// The entry's picture. Decodes the scene picture it shows: for workers only
// (widget-host/picture-drawing.h).
RenderedWidget renderWidgetEntry(
    const WidgetExtension& extension, const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio);

// What the gallery shows for a kind in a family before it is placed: the
// extension's preview snapshot with the default configuration, else its
// placeholder; none when the extension gives neither.
std::optional<WidgetEntry> previewEntry(const WidgetExtension& extension, const QString& kind, HostFamily family);

} // namespace pellowmar
