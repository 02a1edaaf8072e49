#include "ui/quick/window-event-filter.h"

#include "model/model-surface.h"
#include "ui/quick/overlay-frames.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace pellowmar {

WindowEventFilter::WindowEventFilter(PellowmarModelSurface* model, OverlayFrames* frames, QObject* parent)
    : QObject(parent)
    , model_(model)
    , frames_(frames)
{
}

bool WindowEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!model_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
            return model_->goBack();
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && model_->frequencyMenu() && frames_) {
            const QPointF at = mouse->scenePosition();
            if (!frames_->frequencyMenu().contains(at) && !frames_->frequencyToggle().contains(at))
                model_->setFrequencyMenu(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellowmar
