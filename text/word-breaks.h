#pragma once
// Chinese and Japanese lines may break between any two characters, and a text
// layout does so even inside a word: a short label wraps as "パフォー" /
// "マー". This finds, from ICU's dictionary of words, where a line may end
// without splitting one, so that the views wrap between words. The product's
// own terms stay whole in each language, whatever the dictionary makes of
// them ("小|工具", "小组|件").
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
// The words are those of the text without its word joiners, so that a text
// joined once is never joined in other places.
std::vector<bool> lineEndsKeepingWords(std::u16string_view text, UILanguage language);

// An invisible character that forbids a line break on either side of it.
inline constexpr char16_t wordJoiner = 0x2060;

// The offsets of `text`, in ascending order, before which a word joiner goes
// so that a layout that takes no list of line ends (a label, a text document)
// keeps its words whole: every layout that follows Unicode's line breaking
// then ends no line there. Never between the halves of a surrogate pair, and
// nowhere that has a joiner on either side already.
std::vector<std::size_t> wordJoinerPlaces(std::u16string_view text, UILanguage language);

// `text` with a word joiner at each of its `wordJoinerPlaces`.
std::u16string withWordJoiners(std::u16string_view text, UILanguage language);

} // namespace pellowmar
