/*
 * Maps the menu choice to and from its raw string. Every value past `system` is the UILanguage one
 * lower, so the two enums must list their languages in the same order.
 */
#include "text/language-preference.h"

#include "text/preferred-languages.h"

namespace pellowmar {

const std::array<LanguagePreference, 9>& LanguagePreference::allCases()
{
    // Nine cases, with `system` first, in declaration order.
    static const std::array<LanguagePreference, 9> cases{
        system, zh, zhHant, en, fr, de, ja, ko, es};
    return cases;
}

std::string_view LanguagePreference::rawValue() const
{
    if (value_ == system)
        return "system";
    // The offset by one skips `system`. For example, `en` (3) becomes UILanguage value 2 and
    // yields that language's code.
    return UILanguage(static_cast<UILanguage::Value>(value_ - 1)).rawValue();
}

std::optional<LanguagePreference> LanguagePreference::fromRawValue(std::string_view rawValue)
{
    if (rawValue == "system")
        return LanguagePreference(system);
    if (auto language = UILanguage::fromRawValue(rawValue))
        return LanguagePreference(static_cast<Value>(static_cast<int>(UILanguage::Value(*language)) + 1));
    return std::nullopt;
}

UILanguage LanguagePreference::resolved() const
{
    // A preference that names a language resolves to it directly. Only a raw value that no
    // language has, such as "system", reaches the locale environment.
    if (auto language = UILanguage::fromRawValue(rawValue()))
        return *language;
    return UILanguage::resolve(systemPreferredLanguages());
}

} // namespace pellowmar
