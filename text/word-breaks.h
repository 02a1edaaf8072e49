#pragma once
// Chinese and Japanese lines may break between any two characters, and a text
// layout does so even inside a word: a short label wraps as "パフォー" /
// "マー". This finds, from ICU's dictionary of words, where a line may end
// without splitting one, so that the views wrap between words.
//
// Japanese needs more than the dictionary: it knows none of the names this
// product and its performers bring ("ペ|ロ|ウマ|ー") and cuts many loanwords
// ("デスク|トップ"), so a run of katakana stays whole; and it cuts the kana
// that end a verb ("くだ|さい", "しま|す"), so a run of hiragana holding a
// verb's ending ("してください", "しません") stays whole, together with the
// stem it ends ("表示します", "選んでください") and the stem's honorific prefix
// ("お試しください").
#include "text/ui-language.h"

#include <string>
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

// An invisible character that forbids a line break on either side of it.
inline constexpr char16_t wordJoiner = 0x2060;

// `text` with a word joiner wherever a line may not end, for a layout that
// takes no list of line ends (a label): every layout that follows Unicode's
// line breaking then keeps those words whole. A place that has a joiner on
// either side already gets none.
std::u16string withWordJoiners(std::u16string_view text, UILanguage language);

} // namespace pellowmar
