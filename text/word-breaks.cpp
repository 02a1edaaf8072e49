#include "text/word-breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <map>
#include <memory>

namespace pellowmar {

namespace {

UScriptCode scriptOf(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    return U_SUCCESS(status) ? script : USCRIPT_INVALID_CODE;
}

// Han, kana and the kana length mark: the characters between which a text
// layout breaks lines anywhere.
bool isChineseOrJapanese(UChar32 c)
{
    const UScriptCode script = scriptOf(c);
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

// No line ends inside a word of ICU's dictionary.
void keepDictionaryWordsWhole(const icu::UnicodeString& source, UILanguage language, std::vector<bool>& allowed)
{
    icu::BreakIterator* words = wordIterator(language);
    if (!words)
        return;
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
}

enum class Kana { none, hiragana, katakana };

// The length mark "ー" lengthens the kana before it, so it belongs to that
// kana's run; the middle dot "・" separates words.
Kana kanaOf(char16_t c, Kana before)
{
    if (c == u'ー')
        return before;
    switch (scriptOf(c)) {
    case USCRIPT_HIRAGANA:
        return Kana::hiragana;
    case USCRIPT_KATAKANA:
        return Kana::katakana;
    default:
        return Kana::none;
    }
}

// The kana that end a verb in the interface's Japanese: the request (…て
// ください, お…ください), the polite forms (…ます, …ません, …ました,
// …ましょう, …です, …でした) and …てしまう.
constexpr std::u16string_view verbEndings[] {u"ください", u"ます", u"ません", u"ました", u"ましょう", u"です", u"でした", u"しまう"};

bool holdsVerbEnding(std::u16string_view run)
{
    for (const std::u16string_view ending : verbEndings) {
        if (run.find(ending) != std::u16string_view::npos)
            return true;
    }
    return false;
}

// Whether a verb's stem may end with `c`: a kanji or a katakana word ("表示",
// "選", "ログイン").
bool endsAStem(UChar32 c)
{
    const UScriptCode script = scriptOf(c);
    return script == USCRIPT_HAN || script == USCRIPT_KATAKANA || c == U'ー';
}

// The characters at and before a UTF-16 offset, either of which may lie
// outside the BMP (a rare kanji).
UChar32 characterAt(std::u16string_view text, std::size_t at)
{
    UChar32 c = 0;
    int32_t i = int32_t(at);
    U16_NEXT(text.data(), i, int32_t(text.size()), c);
    return c;
}

UChar32 characterBefore(std::u16string_view text, std::size_t at)
{
    UChar32 c = 0;
    int32_t i = int32_t(at);
    U16_PREV(text.data(), 0, i, c);
    return c;
}

// Whether a run of hiragana ends with what may be the honorific prefix of a
// kanji word ("お試しください", "をご確認ください"). Where it is not one
// ("なお"), keeping it with the kanji only takes away one place to break.
bool endsWithHonorificPrefix(std::u16string_view run)
{
    return run.ends_with(u'お') || run.ends_with(u'ご');
}

// A run of katakana stays whole; so does a run of hiragana that holds a
// verb's ending, together with the stem right before it; an honorific prefix
// stays with the kanji after it.
void keepKanaWordsWhole(std::u16string_view text, std::vector<bool>& allowed)
{
    std::size_t start = 0;
    Kana kind = Kana::none;
    const auto closeRun = [&](std::size_t end) {
        const std::u16string_view run = text.substr(start, end - start);
        if (kind == Kana::hiragana && endsWithHonorificPrefix(run) && end < text.size()
            && scriptOf(characterAt(text, end)) == USCRIPT_HAN)
            allowed[end] = false;
        const bool verb = kind == Kana::hiragana && holdsVerbEnding(run);
        if (kind != Kana::katakana && !verb)
            return;
        for (std::size_t i = start + 1; i < end; ++i)
            allowed[i] = false;
        if (verb && start > 0 && endsAStem(characterBefore(text, start)))
            allowed[start] = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Kana next = kanaOf(text[i], kind);
        if (next == kind)
            continue;
        closeRun(i);
        start = i;
        kind = next;
    }
    closeRun(text.size());
}

} // namespace

bool keepsWordsTogether(UILanguage language)
{
    return language == UILanguage::zh || language == UILanguage::zhHant || language == UILanguage::ja;
}

std::vector<bool> lineEndsKeepingWords(std::u16string_view text, UILanguage language)
{
    std::vector<bool> allowed(text.size() + 1, true);
    if (!keepsWordsTogether(language))
        return allowed;
    // Read-only aliasing: ICU reads the caller's characters in place.
    const icu::UnicodeString source(false, text.data(), int32_t(text.size()));
    keepDictionaryWordsWhole(source, language, allowed);
    if (language == UILanguage::ja)
        keepKanaWordsWhole(text, allowed);
    return allowed;
}

std::u16string withWordJoiners(std::u16string_view text, UILanguage language)
{
    const std::vector<bool> allowed = lineEndsKeepingWords(text, language);
    std::u16string joined;
    joined.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && !allowed[at] && !U16_IS_TRAIL(text[at]) && text[at] != wordJoiner && text[at - 1] != wordJoiner)
            joined += wordJoiner;
        joined += text[at];
    }
    return joined;
}

} // namespace pellowmar
