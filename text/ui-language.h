#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// One of the eight languages the interface speaks. Written as a class around a
// plain enumeration so that cases read as `UILanguage::ja`, a value works in a
// `switch`, and the operations of the language sit on the type.
class UILanguage {
public:
    // Declaration order is the order in which the languages are listed.
    enum Value : std::uint8_t { zh, zhHant, en, fr, de, ja, ko, es };

    constexpr UILanguage(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // All eight, in listing order.
    static const std::array<UILanguage, 8>& allCases();

    // The language code ("zh-Hans", "zh-Hant", "en", ...).
    std::string_view rawValue() const;
    // Exactly the eight codes, case-sensitive; anything else is no language.
    static std::optional<UILanguage> fromRawValue(std::string_view code);

    // The language's own name, as the language menu shows it.
    std::string_view endonym() const;

    // Picks the interface language from a list of preferred language identifiers
    // ("zh-Hant-TW", "en_GB", ...): the first Chinese identifier decides, otherwise
    // the first identifier whose language we speak, otherwise English.
    static UILanguage resolve(const std::vector<std::string>& identifiers);

    // The interface language the running process shows; `zh` until set. Safe to
    // read and write from any thread.
    static UILanguage current();
    static void setCurrent(UILanguage language);

private:
    Value value_;
};

} // namespace pellowmar
