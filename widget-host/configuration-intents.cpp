/*
 * Reads the configuration-intent description from the plug-in's metadata JSON into one description
 * per widget kind, and resolves localized texts and a placed widget's parameter values from it.
 * fromMetadata maps each kind to its named intent and parses that intent's parameters with
 * parameter(). parameter() drops any parameter that is unnamed, of an unknown type, or whose
 * default does not fit its type. valueIn later falls back to that default for any stored value
 * that does not fit.
 */
#include "widget-host/configuration-intents.h"

#include "text/ui-language.h"

#include <QJsonArray>

#include <algorithm>

namespace pellowmar {
namespace {

// A title that is not a JSON object gives empty texts, whose text() is empty.
IntentTexts texts(const QJsonValue& value)
{
    return {value.toObject()};
}

std::optional<IntentParameter> parameter(const QJsonObject& json)
{
    IntentParameter parameter;
    parameter.name = json.value("name").toString();
    parameter.title = texts(json.value("title"));
    parameter.defaultValue = json.value("default");
    const QString type = json.value("type").toString();
    if (parameter.name.isEmpty())
        return std::nullopt;
    if (type == QLatin1String("boolean")) {
        parameter.type = IntentParameter::Type::boolean;
        if (!parameter.defaultValue.isBool())
            return std::nullopt;
        return parameter;
    }
    if (type != QLatin1String("enumeration"))
        return std::nullopt;
    parameter.type = IntentParameter::Type::enumeration;
    for (const QJsonValue& choice : json.value("cases").toArray()) {
        const QJsonValue value = choice.toObject().value("value");
        // Cases with an absent or null value are skipped and never offered.
        if (!value.isUndefined() && !value.isNull())
            parameter.choices.push_back({value, texts(choice.toObject().value("title"))});
    }
    // The default must equal a kept choice by JSON equality; an enumeration left with no choices
    // is dropped.
    const bool defaultOffered = std::any_of(parameter.choices.begin(), parameter.choices.end(),
        [&](const IntentChoice& choice) { return choice.value == parameter.defaultValue; });
    if (!defaultOffered)
        return std::nullopt;
    return parameter;
}

} // namespace

QString IntentTexts::text(UILanguage language) const
{
    // The requested code is tried first, then "en"; only a string entry counts, so a non-string
    // under either code falls through.
    for (const QString& code : {QString::fromLatin1(language.rawValue().data(), qsizetype(language.rawValue().size())),
             QStringLiteral("en")})
        if (byLanguage.value(code).isString())
            return byLanguage.value(code).toString();
    // Otherwise, the first string value met while iterating is used.
    for (const QJsonValue& value : byLanguage)
        if (value.isString())
            return value.toString();
    return {};
}

QJsonValue IntentParameter::valueIn(const QJsonObject& configuration) const
{
    const QJsonValue value = configuration.value(name);
    switch (type) {
    case Type::boolean:
        return value.isBool() ? value : defaultValue;
    case Type::enumeration:
        // For example, a stored "large" with choices "small" and "medium" gives the default.
        return std::any_of(choices.begin(), choices.end(), [&](const IntentChoice& choice) { return choice.value == value; })
            ? value
            : defaultValue;
    }
    // Reached only for a Type value outside the enumeration.
    return defaultValue;
}

ConfigurationIntents ConfigurationIntents::fromMetadata(const QJsonObject& metadata)
{
    const QJsonObject description = metadata.value("configurationIntents").toObject();
    const QJsonObject intents = description.value("intents").toObject();
    const QJsonObject kinds = description.value("kinds").toObject();
    ConfigurationIntents result;
    for (auto kind = kinds.begin(); kind != kinds.end(); ++kind) {
        // A kind whose named intent is missing, not an object, or empty is left out, so forKind
        // returns null for it.
        const QJsonObject intent = intents.value(kind.value().toString()).toObject();
        if (intent.isEmpty())
            continue;
        IntentDescription described {texts(intent.value("title")), {}};
        for (const QJsonValue& json : intent.value("parameters").toArray())
            if (auto found = parameter(json.toObject()))
                described.parameters.push_back(std::move(*found));
        result.kinds_.insert(kind.key(), std::move(described));
    }
    return result;
}

const IntentDescription* ConfigurationIntents::forKind(const QString& kind) const
{
    const auto found = kinds_.constFind(kind);
    return found == kinds_.constEnd() ? nullptr : &*found;
}

} // namespace pellowmar
