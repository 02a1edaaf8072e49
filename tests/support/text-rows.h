#pragma once
// Checks that a text the user sees has its row in the built-in interface or
// template table.
// Header-only: the test-support library stays free of the text library, and
// every program that includes this links it anyway.
#include "text/copy.h"
#include "text/text-table.h"

#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

// The codes of the languages that Copy::text can ask for and that the interface
// row of `source` lacks; all of them when there is no row.
inline std::vector<std::string> languagesMissingFromInterfaceRow(std::string_view source)
{
    std::vector<std::string> missing;
    const TextEntry* entry = Copy::uiTable().find(source);
    for (UILanguage language : UILanguage::allCases()) {
        if (language != UILanguage::zh && (!entry || !entry->has(language)))
            missing.emplace_back(language.rawValue());
    }
    return missing;
}

// The same for a composed text's template, `source` as given to
// Copy::localized: its row in the template table, else in the interface table.
inline std::vector<std::string> languagesMissingFromTemplateRow(std::string_view source)
{
    std::vector<std::string> missing;
    const TextEntry* entry = Copy::templateTable().find(source);
    if (!entry)
        entry = Copy::uiTable().find(source);
    for (UILanguage language : UILanguage::allCases()) {
        if (language != UILanguage::zh && (!entry || !entry->has(language)))
            missing.emplace_back(language.rawValue());
    }
    return missing;
}

} // namespace pellowmar::test
