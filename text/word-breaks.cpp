#include "text/word-breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <map>
#include <memory>

namespace pellowmar {

namespace {

// Han, kana and the kana length mark: the characters between which a text
// layout breaks lines anywhere.
bool isChineseOrJapanese(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA
        || (script == USCRIPT_COMMON && u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH) == U_EA_WIDE
            && u_isalpha(c));
}

// One word iterator per language and thread: making one loads the dictionary.
icu::BreakIterator* wordIterator(UILanguage language)
{
    thread_local std::map<int, std::unique_ptr<icu::BreakIterator>> iterators;
    auto& iterator = iterators[int(language)];
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(language == UILanguage::ja ? "ja" : (language == UILanguage::zhHant ? "zh_Hant" : "zh"));
        iterator.reset(icu::BreakIterator::createWordInstance(locale, status));
        if (U_FAILURE(status))
            iterator.reset();
    }
    return iterator.get();
}

} // namespace

bool keepsWordsTogether(UILanguage language)
{
    return language == UILanguage::zh || language == UILanguage::zhHant || language == UILanguage::ja;
}

std::vector<bool> lineEndsKeepingWords(std::u16string_view text, UILanguage language)
{
    std::vector<bool> allowed(text.size() + 1, true);
    icu::BreakIterator* words = keepsWordsTogether(language) ? wordIterator(language) : nullptr;
    if (!words)
        return allowed;
    // Read-only aliasing: ICU reads the caller's characters in place.
    const icu::UnicodeString source(false, text.data(), int32_t(text.size()));
    words->setText(source);
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        bool chineseOrJapanese = false;
        for (int32_t i = start; i < end; i = source.moveIndex32(i, 1))
            chineseOrJapanese = chineseOrJapanese || isChineseOrJapanese(source.char32At(i));
        if (!chineseOrJapanese)
            continue;
        for (int32_t i = source.moveIndex32(start, 1); i < end; i = source.moveIndex32(i, 1))
            allowed[std::size_t(i)] = false;
    }
    return allowed;
}

} // namespace pellowmar
