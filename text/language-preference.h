#pragma once
#include "text/ui-language.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pellowmar {

// What the user chose in the language menu: one of the interface languages, or
// to follow the system. Stored and exchanged as its raw value ("system" or the
// language code).
class LanguagePreference {
public:
    enum Value : std::uint8_t { system, zh, zhHant, en, fr, de, ja, ko, es };

    constexpr LanguagePreference(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static const std::array<LanguagePreference, 9>& allCases();

    std::string_view rawValue() const;
    // Exactly the nine raw values, case-sensitive. Callers treat no value as
    // `system`.
    static std::optional<LanguagePreference> fromRawValue(std::string_view rawValue);

    // The interface language the preference stands for; `system` resolves the
    // locale environment's preferred languages.
    UILanguage resolved() const;

private:
    Value value_;
};

} // namespace pellowmar
