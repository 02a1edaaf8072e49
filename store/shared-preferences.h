#pragma once
#include "base/json-fwd.h"
#include "text/language-preference.h"

namespace pellowmar {

// The content of "preferences.json": what the widget extension must know of
// the app's settings, the interface language.
struct SharedPreferences {
    LanguagePreference language = LanguagePreference::system;

    static SharedPreferences fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar
