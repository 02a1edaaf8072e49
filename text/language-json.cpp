/*
 * Reads both language enumerations from JSON strings by their exact raw values. Any string that
 * names no case throws JsonError.
 */
#include "text/language-json.h"
#include "base/json.h"

namespace pellowmar {

UILanguage JsonCoding<UILanguage>::read(const Json& json)
{
    const std::string code = JsonCoding<std::string>::read(json);
    if (auto language = UILanguage::fromRawValue(code))
        return *language;
    // An unknown code throws rather than falling back to a default, and the message quotes the
    // code as read. Callers that want "system" instead parse the string themselves.
    throw JsonError("", "unknown interface language \"" + code + "\"");
}

LanguagePreference JsonCoding<LanguagePreference>::read(const Json& json)
{
    const std::string rawValue = JsonCoding<std::string>::read(json);
    if (auto preference = LanguagePreference::fromRawValue(rawValue))
        return *preference;
    throw JsonError("", "unknown language preference \"" + rawValue + "\"");
}

} // namespace pellowmar
