#pragma once
// `DotPaper`: the dotted background of the home page: dots of 1.4 points every
// 18 points from (9, 9), filled in the palette's rule colour.
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class DotPaper : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DotPaper(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

} // namespace pellowmar
