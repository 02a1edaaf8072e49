/*
 * Maps the interface languages to their codes and endonyms, picks one from locale identifiers and
 * holds the process-wide current language. The rows of languageRows are indexed directly by
 * UILanguage::Value, so rawValue and endonym are single array reads. resolve splits each
 * identifier into lowercase parts and tests the first part against the table, with Chinese decided
 * by its script or region parts.
 */
#include "text/ui-language.h"

#include <atomic>

namespace pellowmar {

namespace {

struct LanguageRow {
    UILanguage::Value language;
    std::string_view code;
    std::string_view endonym;
};

// Rows must stay in the enumeration's declaration order, because rawValue and endonym index this
// array by the value itself.
constexpr std::array<LanguageRow, 8> languageRows{{
    {UILanguage::zh, "zh-Hans", "简体中文"},
    {UILanguage::zhHant, "zh-Hant", "繁體中文"},
    {UILanguage::en, "en", "English"},
    {UILanguage::fr, "fr", "Français"},
    {UILanguage::de, "de", "Deutsch"},
    {UILanguage::ja, "ja", "日本語"},
    {UILanguage::ko, "ko", "한국어"},
    {UILanguage::es, "es", "Español"},
}};

// Release on store pairs with acquire on load, so a thread reading a language set elsewhere also
// sees the setter's earlier writes.
std::atomic<UILanguage::Value> currentLanguage{UILanguage::zh};

std::string asciiLower(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// Lowercases ASCII, treats '_' as '-' and drops empty parts: "zh_Hant--TW" gives zh, hant, tw, and
// an empty identifier gives no parts.
std::vector<std::string> identifierParts(std::string_view identifier)
{
    std::string normalised = asciiLower(identifier);
    for (char& c : normalised) {
        if (c == '_')
            c = '-';
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= normalised.size()) {
        std::size_t end = normalised.find('-', start);
        if (end == std::string::npos)
            end = normalised.size();
        if (end > start)
            parts.push_back(normalised.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool hasPart(const std::vector<std::string>& parts, std::string_view wanted)
{
    for (const auto& part : parts) {
        if (part == wanted)
            return true;
    }
    return false;
}

} // namespace

const std::array<UILanguage, 8>& UILanguage::allCases()
{
    static const std::array<UILanguage, 8> cases{
        zh, zhHant, en, fr, de, ja, ko, es};
    return cases;
}

std::string_view UILanguage::rawValue() const
{
    return languageRows[value_].code;
}

std::optional<UILanguage> UILanguage::fromRawValue(std::string_view code)
{
    for (const auto& row : languageRows) {
        if (row.code == code)
            return UILanguage(row.language);
    }
    return std::nullopt;
}

std::string_view UILanguage::endonym() const
{
    return languageRows[value_].endonym;
}

UILanguage UILanguage::resolve(const std::vector<std::string>& identifiers)
{
    for (const auto& identifier : identifiers) {
        const auto parts = identifierParts(identifier);
        if (parts.empty())
            continue;
        // Any identifier starting with zh ends the search: "zh" or "zh-SG" gives Simplified,
        // "zh-TW" or "zh_Hant" Traditional.
        if (parts.front() == "zh") {
            // "hans" is tested first so that zh-Hans-HK stays Simplified.
            if (hasPart(parts, "hans"))
                return zh;
            if (hasPart(parts, "hant") || hasPart(parts, "tw") || hasPart(parts, "hk") || hasPart(parts, "mo"))
                return zhHant;
            return zh;
        }
        // Only the first part is compared, so "en_GB" gives English, while "pt-BR" matches no row
        // and the next identifier is tried.
        for (const auto& row : languageRows) {
            if (asciiLower(row.code) == parts.front())
                return row.language;
        }
    }
    return en;
}

UILanguage UILanguage::current()
{
    return currentLanguage.load(std::memory_order_acquire);
}

void UILanguage::setCurrent(UILanguage language)
{
    currentLanguage.store(language, std::memory_order_release);
}

} // namespace pellowmar
