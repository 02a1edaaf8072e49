#pragma once
#include "text/ui-language.h"

#include <cstdint>
#include <string>

namespace pellowmar {

// The plural category of `count` in `language` by the language's own rules
// ("one", "other", and for some languages "zero", "two", "few", "many"):
// French counts 0 and 1 as "one", German and Spanish only 1, Chinese,
// Japanese and Korean have "other" alone. Safe from any thread.
std::string pluralCategory(UILanguage language, std::int64_t count);

} // namespace pellowmar
