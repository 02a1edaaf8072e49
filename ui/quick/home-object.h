#pragma once
// The home page's measured layout and rules (ui/logic) as a QML singleton,
// `Home`, so that the views place their items and choose their texts from the
// same numbers and rules the tests assert. Questions about the model take it
// and its `revision`, so that their bindings are asked again on every change.
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class HomeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Home)
    QML_SINGLETON

public:
    using QObject::QObject;

    // compact, padding, sectionSpacing, layoutSpacing, cardGap,
    // rightTopPadding, rightBottomPadding, stepThreeSize, countSize, leftWidth,
    // performerSectionHeight, headingHeight.
    Q_INVOKABLE QVariantMap page(double width, double height) const;
    // The four presets as {rows, columns}, in the order of the cards.
    Q_INVOKABLE QVariantList presets() const;
    Q_INVOKABLE bool isPreset(int rows, int columns) const;
    Q_INVOKABLE double diagramSquare(double width, double height, int rows, int columns) const;

    // gap, side, cardHeight.
    Q_INVOKABLE QVariantMap cellSize(double width, double height, int rows, int columns, double scale) const;
    Q_INVOKABLE QPointF cellCentre(double width, double height, int rows, int columns, double scale, int index) const;
    // padding, titleSize, detailSize, textHeight, imageWidth, imageHeight,
    // showsTitle, showsDetail, showsBadge, badgeSize, badgeInset,
    // chipTextSize, plusSize, textSpacing, textInset.
    Q_INVOKABLE QVariantMap card(double width) const;
    // "pair", "fixed" or "" for a scene of the draft's performer.
    Q_INVOKABLE QString shuffleRole(QObject* model, qint64 scene, int revision) const;

    // The action bar: its status text (one line) in the model's language,
    // whether it shows the two lines of a layout review instead, and the
    // apply button's title.
    Q_INVOKABLE QString statusText(QObject* model, int revision) const;
    Q_INVOKABLE bool showsLayoutReview(QObject* model, int revision) const;
    Q_INVOKABLE QString applyTitle(QObject* model, int revision) const;

    // The scene preparation strip: "unavailable", "failed", "loading", "idle"
    // or "nothing"; and a progress as its whole percent.
    Q_INVOKABLE QString preparationState(QObject* model, int revision) const;
    Q_INVOKABLE QString percent(double progress) const;

    // The scene picker: rows, cardHeight, nameSize; and the index of the first
    // scene the model may place (-1: none).
    Q_INVOKABLE QVariantMap scenePicker(int offered, double height) const;
    Q_INVOKABLE int firstPlaceable(QObject* model, const QVariantList& scenes, int revision) const;
    // The custom layouts dialog: the offered grid focused first (-1: none),
    // and the height of a cell in a grid area `height` high.
    Q_INVOKABLE int customLayoutsFocus(const QVariantList& offered, int draftRows, int draftColumns) const;
    Q_INVOKABLE double customLayoutCellHeight(double height) const;
};

} // namespace pellowmar
