#pragma once
// The palette as a QML singleton: `Colors.ink`, `Colors.accentWash`, ...
// (QtQuick has a type named Palette of its own, which would win.)
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class PaletteObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Colors)
    QML_SINGLETON
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor inkMuted READ inkMuted CONSTANT)
    Q_PROPERTY(QColor graphite READ graphite CONSTANT)
    Q_PROPERTY(QColor rule READ rule CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT)
    Q_PROPERTY(QColor accentWash READ accentWash CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor sand READ sand CONSTANT)
    Q_PROPERTY(QColor peach READ peach CONSTANT)
    Q_PROPERTY(QColor linen READ linen CONSTANT)
    Q_PROPERTY(QColor switchTrackOff READ switchTrackOff CONSTANT)
    // The dialog backdrop, with its opacity.
    Q_PROPERTY(QColor backdrop READ backdrop CONSTANT)
    // Black at the opacity of the hard offset shadows.
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(double disabledOpacity READ disabledOpacity CONSTANT)

public:
    using QObject::QObject;

    QColor ink() const;
    QColor inkMuted() const;
    QColor graphite() const;
    QColor rule() const;
    QColor accent() const;
    QColor accentDeep() const;
    QColor accentWash() const;
    QColor green() const;
    QColor paper() const;
    QColor sand() const;
    QColor peach() const;
    QColor linen() const;
    QColor switchTrackOff() const;
    QColor backdrop() const;
    QColor shadow() const;
    double disabledOpacity() const;
};

} // namespace pellowmar
