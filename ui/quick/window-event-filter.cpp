/*
 * Filters the main window's events before the views see them. Escape goes first to the focused
 * item chain, and only then to the model's back action. A left press outside the open frequency
 * menu closes it. With no model, every event passes untouched.
 */
#include "ui/quick/window-event-filter.h"

#include "model/model-surface.h"
#include "ui/quick/overlay-frames.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace pellowmar {

WindowEventFilter::WindowEventFilter(PellowmarModelSurface* model, OverlayFrames* frames, QObject* parent)
    : QObject(parent)
    , model_(model)
    , frames_(frames)
{
}

bool focusedItemClaims(QQuickWindow* window, const QKeyEvent& key)
{
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    for (QQuickItem* item = focused; item; item = item->parentItem()) {
        // Each item gets a new, unaccepted probe, so one item's answer cannot carry over to its
        // parent.
        QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
        probe.setAccepted(false);
        QCoreApplication::sendEvent(item, &probe);
        if (probe.isAccepted())
            return true;
    }
    return false;
}

bool WindowEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!model_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The && skips goBack when an item claims Escape; the key is consumed only when goBack
        // reports that it acted.
        if (key->key() == Qt::Key_Escape)
            return !focusedItemClaims(qobject_cast<QQuickWindow*>(watched), *key) && model_->goBack();
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && model_->frequencyMenu() && frames_) {
            const QPointF at = mouse->scenePosition();
            if (!frames_->frequencyMenu().contains(at) && !frames_->frequencyToggle().contains(at))
                model_->setFrequencyMenu(false);
        }
    }
    // Returning false here lets the press reach whatever was clicked, even after the menu closes.
    return QObject::eventFilter(watched, event);
}

} // namespace pellowmar
