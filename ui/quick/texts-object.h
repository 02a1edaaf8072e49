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
};

} // namespace pellowmar
