#pragma once
// The frame's measured layout and the frequency menu's focus moves (ui/logic)
// as a QML singleton, `WindowLayout`, so that the views place their items from
// the same numbers the tests assert.
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class WindowLayoutObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowLayout)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double toolbarHeight(double windowHeight) const;
    // brandWidth, wordmarkWidth, wordmarkHeight, taglineWidth, taglineHeight,
    // taglineTextWidth, closeButtonInset, closeButtonSize, rightPadding.
    Q_INVOKABLE QVariantMap toolbar(double width, double height) const;
    // top, trailing, width.
    Q_INVOKABLE QVariantMap frequencyMenu(double toolbarHeight) const;
    // `panel` is "settings", "performers", "scenes", "layouts" or "clearData".
    Q_INVOKABLE double dialogTop(const QString& panel, double toolbarHeight) const;
    // width and height; height -1 for a panel that takes its own height.
    Q_INVOKABLE QVariantMap panel(const QString& panel, double layerWidth, double layerHeight) const;
    // The frequency row focused after `key` ("up", "down", "home", "end");
    // `focused` is -1 when no row has focus. Frequencies are App.Frequency values.
    Q_INVOKABLE int frequencyFocus(const QString& key, int focused, int current) const;
};

} // namespace pellowmar
