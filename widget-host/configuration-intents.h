#pragma once
// The configuration intents of the extension's widget kinds, as the plug-in's
// metadata describes them: the parameters a placed widget's editor offers, with
// their types, defaults, choices and titles in every interface language. The
// host reads the description without running the extension; parameters of a
// type it does not know are left out of the editor and keep their values.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace pellowmar {

class UILanguage;

// A text in each interface language, by language code.
struct IntentTexts {
    QJsonObject byLanguage;
    // The text in `language`, else in English, else in any language it has.
    QString text(UILanguage language) const;
};

struct IntentChoice {
    QJsonValue value;
    IntentTexts title;
};

struct IntentParameter {
    enum class Type { boolean, enumeration };
    QString name;
    Type type = Type::boolean;
    QJsonValue defaultValue;
    IntentTexts title;
    QList<IntentChoice> choices; // enumerations only, in the order offered

    // The parameter's value in `configuration`: its own when it has the
    // parameter's type (one of the choices, for an enumeration), else the
    // default.
    QJsonValue valueIn(const QJsonObject& configuration) const;
};

struct IntentDescription {
    IntentTexts title;
    QList<IntentParameter> parameters;
};

class ConfigurationIntents {
public:
    // From the plug-in's metadata (the object its metadata file holds). A
    // missing or malformed description gives no intents; a malformed
    // parameter is left out.
    static ConfigurationIntents fromMetadata(const QJsonObject& metadata);

    // The intent of a widget kind; none for a kind without one.
    const IntentDescription* forKind(const QString& kind) const;

private:
    QHash<QString, IntentDescription> kinds_;
};

} // namespace pellowmar
