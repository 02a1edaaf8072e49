#pragma once
// JSON coding of the language enumerations as their plain raw-value strings. An
// unknown string fails the read like any wrong member; callers that must treat it
// as "system" read the string themselves and use LanguagePreference::fromRawValue.
#include "base/json.h"
#include "text/language-preference.h"
#include "text/ui-language.h"

namespace pellowmar {

template <>
struct JsonCoding<UILanguage> {
    static UILanguage read(const Json& json);
    static Json write(UILanguage value) { return std::string(value.rawValue()); }
};

template <>
struct JsonCoding<LanguagePreference> {
    static LanguagePreference read(const Json& json);
    static Json write(LanguagePreference value) { return std::string(value.rawValue()); }
};

} // namespace pellowmar
