#pragma once
// The interface texts for QML: `Texts.text("设置", Environment.language)` is
// the Simplified Chinese source text in the interface language. The language
// is an argument so that a binding is evaluated again when it changes.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class TextsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString text(const QString& source, const QString& language) const;
    // A frequency's label ("一直循环", ...) and its description line in the
    // frequency menu; `frequency` is an App.Frequency value.
    Q_INVOKABLE QString frequencyLabel(int frequency, const QString& language) const;
    Q_INVOKABLE QString frequencyDescription(int frequency, const QString& language) const;

    // Composed texts. A plain source text with its whole Japanese and English
    // texts; slot indices are 0-based and shown 1-based; names are source
    // texts and are localised.
    Q_INVOKABLE QString localized(const QString& source, const QString& ja, const QString& en,
        const QString& language) const;
    Q_INVOKABLE QString chooseLayout(int rows, int columns, const QString& language) const;
    Q_INVOKABLE QString customLayout(int rows, int columns, const QString& language) const;
    Q_INVOKABLE QString fillSlot(int slot, const QString& language) const;
    Q_INVOKABLE QString changeSlot(int slot, const QString& name, const QString& language) const;
    Q_INVOKABLE QString useScene(const QString& name, const QString& language) const;
    Q_INVOKABLE QString choosePerformer(const QString& name, const QString& language) const;
    Q_INVOKABLE QString performerCount(int count, const QString& language) const;
    Q_INVOKABLE QString downloadedOfTotal(int downloaded, int total, const QString& language) const;
};

} // namespace pellowmar
