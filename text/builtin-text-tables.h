#pragma once
#include "text/text-table.h"
#include "text/ui-language.h"

#include <string_view>

namespace pellowmar {

// The text tables compiled into the program.
enum class BuiltinTextTable {
    interface, // the interface's own texts
    templates, // composed texts with "{N}" placeholders
    content,   // names and texts of the built-in performers, scenes and acts
};

// The JSON file of one table in one language, as compiled in.
std::string_view builtinTextTableFile(BuiltinTextTable table, UILanguage language);

// The table built from its eight language files. Built once, on first use, safely
// against concurrent first use; never changed afterwards.
const TextTable& builtinTextTable(BuiltinTextTable table);

} // namespace pellowmar
