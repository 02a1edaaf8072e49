#pragma once
// `OverlayFrames`: where the frequency menu and its toggle are in the window
// (top-left origin), written by the root view and the toolbar, read by the
// window's event filter to close the menu on a click outside both. A null
// rectangle when the item is not shown.
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class OverlayFrames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF frequencyMenu READ frequencyMenu WRITE setFrequencyMenu NOTIFY frequencyMenuChanged)
    Q_PROPERTY(QRectF frequencyToggle READ frequencyToggle WRITE setFrequencyToggle NOTIFY frequencyToggleChanged)

public:
    using QObject::QObject;

    QRectF frequencyMenu() const { return frequencyMenu_; }
    void setFrequencyMenu(const QRectF& frame);
    QRectF frequencyToggle() const { return frequencyToggle_; }
    void setFrequencyToggle(const QRectF& frame);

signals:
    void frequencyMenuChanged();
    void frequencyToggleChanged();

private:
    QRectF frequencyMenu_;
    QRectF frequencyToggle_;
};

} // namespace pellowmar
