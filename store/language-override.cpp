/*
 * Stores the interface language choice as a one-entry list under the override key and reads it
 * back, accepting plain text as well.
 */
#include "store/language-override.h"

#include "store/defaults.h"

namespace pellowmar {

void writeLanguageOverride(LanguagePreference preference, Defaults& defaults)
{
    // Following the system means no override, so the key is removed.
    if (preference == LanguagePreference::system) {
        defaults.remove(languageOverrideKey);
        return;
    }
    defaults.set(languageOverrideKey, PropertyListArray {PropertyListValue(std::string(preference.rawValue()))});
}

std::optional<UILanguage> languageOverride(const Defaults& defaults)
{
    const auto value = defaults.object(languageOverrideKey);
    if (!value)
        return std::nullopt;
    // A list whose first entry is not text gives no language, since a list is not text either.
    if (const auto* list = value->get<PropertyListArray>(); list && !list->empty()) {
        if (const auto* code = list->front().get<std::string>())
            return UILanguage::fromRawValue(*code);
    }
    // The settings file hands a one-entry list back as its text.
    if (const auto* code = value->get<std::string>())
        return UILanguage::fromRawValue(*code);
    return std::nullopt;
}

} // namespace pellowmar
