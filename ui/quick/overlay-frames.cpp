/*
 * Each setter stores its item and signals only when the item differs, while frame() maps an item's
 * own bounds into scene coordinates each time it is asked.
 */
#include "ui/quick/overlay-frames.h"

namespace pellowmar {

void OverlayFrames::setFrequencyMenuItem(QQuickItem* item)
{
    if (item == menu_)
        return;
    menu_ = item;
    emit frequencyMenuChanged();
}

void OverlayFrames::setFrequencyToggleItem(QQuickItem* item)
{
    if (item == toggle_)
        return;
    toggle_ = item;
    emit frequencyToggleChanged();
}

QRectF OverlayFrames::frame(const QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->window())
        return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace pellowmar
