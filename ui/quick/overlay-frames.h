#pragma once
// `OverlayFrames`: the frequency menu and its toggle, given by the root view
// and the toolbar, so that the window's event filter can close the menu on a
// click outside both. Their frames are read in window coordinates (top-left
// origin) when asked, so they follow every layout change; a null rectangle
// when the item is gone or hidden.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class OverlayFrames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* frequencyMenuItem READ frequencyMenuItem WRITE setFrequencyMenuItem NOTIFY frequencyMenuChanged)
    Q_PROPERTY(QQuickItem* frequencyToggleItem READ frequencyToggleItem WRITE setFrequencyToggleItem
            NOTIFY frequencyToggleChanged)

public:
    using QObject::QObject;

    QQuickItem* frequencyMenuItem() const { return menu_; }
    void setFrequencyMenuItem(QQuickItem* item);
    QQuickItem* frequencyToggleItem() const { return toggle_; }
    void setFrequencyToggleItem(QQuickItem* item);

    QRectF frequencyMenu() const { return frame(menu_); }
    QRectF frequencyToggle() const { return frame(toggle_); }

signals:
    void frequencyMenuChanged();
    void frequencyToggleChanged();

private:
    static QRectF frame(const QQuickItem* item);

    QPointer<QQuickItem> menu_;
    QPointer<QQuickItem> toggle_;
};

} // namespace pellowmar
