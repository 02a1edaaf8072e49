#pragma once
// The settings and help pages' rules (flow-ui/logic/settings-rules) as a QML
// singleton, `SettingsRules`. Questions about the model take it and its
// `revision`, so that their bindings are asked again on every change.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class SettingsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsRules)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The sidebar rows: {category (App.SettingsCategory), title (localised),
    // symbol, ruleAbove}.
    Q_INVOKABLE QVariantList categories(bool hasUpdater, bool accountKnown, const QString& language) const;
    Q_INVOKABLE QString categoryTitle(int category, bool accountKnown, const QString& language) const;
    // The same title as its source text.
    Q_INVOKABLE QString categoryTitleKey(int category, bool accountKnown) const;
    // The inline status, else the notice, else "".
    Q_INVOKABLE QString statusLine(QObject* model, int revision) const;

    // The local data card: {total, body ("error", "usage", "nothing"),
    // clearAllTitle, clearAllEnabled, downloaded, otherBytes, animations:
    // [{id, name, size, inUse, cleanLabel}], retired: [{id, name, size}]}.
    Q_INVOKABLE QVariantMap localData(QObject* model, int revision) const;
    // The clear-data dialog: {title, message, size ("" for none),
    // consequence, keptNote ("" for none), confirmTitle, quits}.
    Q_INVOKABLE QVariantMap clearData(QObject* model, int revision) const;

    // The language menu: [{id, title}], and its spoken value.
    Q_INVOKABLE QVariantList languageOptions(const QString& language) const;
    Q_INVOKABLE QString languageValue(const QString& preference, const QString& language) const;

    // The help page: [{question, answer}] in `language`.
    Q_INVOKABLE QVariantList helpQuestions(const QString& language) const;
};

} // namespace pellowmar
