#include "ui/quick/overlay-frames.h"

namespace pellowmar {

void OverlayFrames::setFrequencyMenu(const QRectF& frame)
{
    if (frame == frequencyMenu_)
        return;
    frequencyMenu_ = frame;
    emit frequencyMenuChanged();
}

void OverlayFrames::setFrequencyToggle(const QRectF& frame)
{
    if (frame == frequencyToggle_)
        return;
    frequencyToggle_ = frame;
    emit frequencyToggleChanged();
}

} // namespace pellowmar
