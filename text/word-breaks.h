#pragma once
// Chinese and Japanese lines may break between any two characters, and a text
// layout does so even inside a word: a short label wraps as "パフォー" /
// "マー". This finds, from ICU's dictionary of words, where a line may end
// without splitting one, so that the views wrap between words.
#include "text/ui-language.h"

#include <string_view>
#include <vector>

namespace pellowmar {

// Whether lines in `language` must be kept from splitting words this way
// (Chinese and Japanese; the other languages break between words anyway).
bool keepsWordsTogether(UILanguage language);

// Where a line of `text` (UTF-16) may end without splitting a Chinese or
// Japanese word: one entry per offset, 0 to the length, false only inside
// such a word. All true for a language that does not keep words together.
std::vector<bool> lineEndsKeepingWords(std::u16string_view text, UILanguage language);

} // namespace pellowmar
