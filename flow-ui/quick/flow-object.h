#pragma once
// The flow pages' rules (flow-ui/logic) as a QML singleton, `FlowRules`, so that
// the pages take their texts and states from the same code the tests assert.
// Questions about the model take it and its `revision`, so that their
// bindings are asked again on every change.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class FlowObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowRules)
    QML_SINGLETON

public:
    using QObject::QObject;

    // "permission", "placement" or "process" for an App.AppPage value.
    Q_INVOKABLE QString pageKind(int page) const;

    // The process page: {title, lines}; whether the detection card shows;
    // the buttons as {title (localised), primary, tone, action}; the card's
    // four rows as {title, state ("done", "active", "pending"), symbol,
    // count}; its chips as {slot, number, state ("confirmed", "identified",
    // "pending"), label}.
    Q_INVOKABLE QVariantMap heading(QObject* model, int revision) const;
    Q_INVOKABLE bool showsProgress(QObject* model, int revision) const;
    Q_INVOKABLE QVariantList buttons(QObject* model, int revision) const;
    Q_INVOKABLE QVariantList steps(QObject* model, int revision) const;
    Q_INVOKABLE QVariantList chips(QObject* model, int revision) const;
    // Runs a button's action (ProcessAction's name) on the model.
    Q_INVOKABLE void act(QObject* model, const QString& action) const;

    // The placement page: {title, instruction, command (empty but for a first
    // placement), rows, columns, grid, cardText, diagramLabel}.
    Q_INVOKABLE QVariantMap placement(QObject* model, int revision) const;

    // The permission guide's steps (compact or not) and the denied note, in
    // `language`.
    Q_INVOKABLE QStringList guideSteps(bool compact, const QString& language) const;

    // The first-download screen.
    Q_INVOKABLE double barFill(double fraction) const;
    Q_INVOKABLE QString percent(double fraction) const;
    Q_INVOKABLE QString productName(const QString& language) const;
};

} // namespace pellowmar
