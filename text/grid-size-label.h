#pragma once
#include "text/ui-language.h"

#include <string>

namespace pellowmar {

// A grid size in the words of the language ("2 行 × 3 列", "2 rows × 3 columns").
// Never fails.
std::string gridSizeLabel(int rows, int columns, UILanguage language);

} // namespace pellowmar
