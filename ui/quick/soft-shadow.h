#pragma once
// `SoftShadow`: a rectangle's blurred shadow in `color` (its alpha is the
// shadow's strength) with the blur `radius`. The shadow's rectangle is the
// item less `reach` on every side, so that the blur has room: place the item
// `reach` outside the shape it shades.
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class SoftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double reach READ reach NOTIFY radiusChanged)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    double radius() const { return radius_; }
    void setRadius(double radius);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double reach() const;

    void paint(QPainter* painter) override;

signals:
    void radiusChanged();
    void colorChanged();

private:
    double radius_ = 0;
    QColor color_ = Qt::black;
    // The last picture, kept while the size, radius and colour stay.
    QImage picture_;
    double pictureRadius_ = 0;
    QColor pictureColor_;
};

} // namespace pellowmar
