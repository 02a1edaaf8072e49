#pragma once
// The small marks of the sign-in providers, drawn by us: an apple for Apple
// in `color`, and a "G" ring in Google's four brand colours. `ProviderMark`
// in QML; any provider but "apple" draws the Google mark.
#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class ProviderMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ProviderMark(QQuickItem* parent = nullptr);

    QString provider() const { return provider_; }
    void setProvider(const QString& provider);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void providerChanged();
    void colorChanged();

private:
    QString provider_ = QStringLiteral("google");
    QColor color_ = Qt::black;
};

// The apple in a 24 x 24 box.
QPainterPath appleMarkPath();

} // namespace pellowmar
