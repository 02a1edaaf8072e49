#pragma once
// The interface-language override for the next launch, kept in the app's user
// defaults under "AppleLanguages": a list holding the one chosen language
// code, or nothing when the app follows the system.
#include "text/language-preference.h"

#include <optional>
#include <string_view>

namespace pellowmar {

class Defaults;

inline constexpr std::string_view languageOverrideKey = "AppleLanguages";

// `system` removes the key; any other preference sets it to its code.
void writeLanguageOverride(LanguagePreference preference, Defaults& defaults);
// The first code of the override, when it is one of the interface languages.
std::optional<UILanguage> languageOverride(const Defaults& defaults);

} // namespace pellowmar
