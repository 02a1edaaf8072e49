#pragma once
// `SymbolIcon`: one symbol of the window's symbol table, drawn in `color` at
// `pointSize` (the item is pointSize x pointSize unless sized otherwise; the
// drawing is centred and scaled to the smaller side). An unknown name draws
// nothing. Symbols are decoration: they are hidden from accessibility; the
// control around them carries the label.
#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    // "ultraLight" ... "black", as the interface font names weights.
    Q_PROPERTY(QString weight READ weight WRITE setWeight NOTIFY weightChanged)

public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double pointSize() const { return pointSize_; }
    void setPointSize(double size);
    QString weight() const { return weight_; }
    void setWeight(const QString& weight);

    void paint(QPainter* painter) override;

signals:
    void symbolChanged();
    void colorChanged();
    void pointSizeChanged();
    void weightChanged();

private:
    QString symbol_;
    QColor color_ = Qt::black;
    double pointSize_ = 14;
    QString weight_ = QStringLiteral("regular");
};

class IconsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)

public:
    using QObject::QObject;
    QStringList names() const;
    Q_INVOKABLE bool has(const QString& symbol) const;
};

} // namespace pellowmar
