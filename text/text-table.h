#pragma once
#include "text/ui-language.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellowmar {

// The texts of one source text in the languages a table knows. An entry need not
// hold every language.
class TextEntry {
public:
    const std::string* text(UILanguage language) const;
    void set(UILanguage language, std::string text);
    bool has(UILanguage language) const { return text(language) != nullptr; }

private:
    std::array<std::optional<std::string>, 8> texts_;
};

// A map from a Simplified Chinese source text to its entry. Source texts are
// unique: setting a row again replaces it whole.
class TextTable {
public:
    const TextEntry* find(std::string_view source) const;
    // Adds the text of one language to the row of `source`, creating the row.
    void set(std::string_view source, UILanguage language, std::string text);
    // Puts `entry` in place of whatever row `source` had.
    void replace(std::string source, TextEntry entry);
    std::size_t size() const { return rows_.size(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, TextEntry, Hash, std::equal_to<>> rows_;
};

// One language file of a table: a single JSON object from source text to that
// language's text, in file order. Anything else (a value that is not a string, a
// nested value, a source text given twice) throws JsonError, because a silently
// dropped duplicate would hide a translation mistake.
std::vector<std::pair<std::string, std::string>> parseTextTableFile(std::string_view json);

} // namespace pellowmar
