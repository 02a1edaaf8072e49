#include "text/word-breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <map>
#include <memory>
#include <span>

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

// The product's own words, as the interface writes them in each language
// (text/GLOSSARY.md): the dictionary knows some of them only in parts
// ("小|工具", "小组|件", "一時|停止") or not at all ("密|钥|环"), and a
// line that ends inside one leaves half a word at its end.
constexpr std::u16string_view simplifiedChineseTerms[] {u"出演", u"场景", u"格子", u"格", u"小组件", u"小组件宿主",
    u"排列", u"搭配", u"方案", u"摆放", u"应用", u"检测", u"定位", u"暂停", u"继续", u"登录", u"退出登录", u"设置",
    u"电脑", u"本机", u"更新", u"登录时启动", u"系统托盘", u"桌面", u"密钥环", u"点击"};
constexpr std::u16string_view traditionalChineseTerms[] {u"出演", u"場景", u"格子", u"小工具", u"小工具主機", u"排列",
    u"搭配", u"方案", u"擺放", u"套用", u"偵測", u"定位", u"暫停", u"繼續", u"登入", u"登出", u"設定", u"電腦", u"本機",
    u"更新", u"登入時啟動", u"系統匣", u"桌面", u"鑰匙圈", u"點選"};
constexpr std::u16string_view japaneseTerms[] {u"キャラクター", u"シーン", u"枠", u"ウィジェット", u"ウィジェットホスト",
    u"レイアウト", u"構成", u"設定", u"編集に戻る", u"並べる", u"配置", u"適用", u"確認", u"位置を検出", u"一時停止",
    u"停止", u"再開", u"サインイン", u"サインアウト", u"コンピュータ", u"アップデート", u"ログイン時に起動",
    u"システムトレイ", u"デスクトップ", u"キーリング", u"クリック"};

std::span<const std::u16string_view> productTerms(UILanguage language)
{
    if (language == UILanguage::zh)
        return simplifiedChineseTerms;
    if (language == UILanguage::zhHant)
        return traditionalChineseTerms;
    if (language == UILanguage::ja)
        return japaneseTerms;
    return {};
}

// No line ends inside one of the product's terms, wherever it stands.
void keepProductTermsWhole(std::u16string_view text, UILanguage language, std::vector<bool>& allowed)
{
    for (const std::u16string_view term : productTerms(language)) {
        for (std::size_t at = text.find(term); at != std::u16string_view::npos; at = text.find(term, at + 1)) {
            for (std::size_t i = at + 1; i < at + term.size(); ++i)
                allowed[i] = false;
        }
    }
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
    // A text that holds word joiners already is read without them: the
    // dictionary takes a joiner for the end of a word and would find other
    // words, and so other places for joiners, each time a text is joined again.
    if (text.find(wordJoiner) != std::u16string_view::npos) {
        std::u16string bare;
        std::vector<std::size_t> bareOffset(text.size() + 1);
        for (std::size_t at = 0; at < text.size(); ++at) {
            bareOffset[at] = bare.size();
            if (text[at] != wordJoiner)
                bare += text[at];
        }
        bareOffset[text.size()] = bare.size();
        const std::vector<bool> bareAllowed = lineEndsKeepingWords(bare, language);
        for (std::size_t at = 0; at <= text.size(); ++at)
            allowed[at] = bareAllowed[bareOffset[at]];
        return allowed;
    }
    // Read-only aliasing: ICU reads the caller's characters in place.
    const icu::UnicodeString source(false, text.data(), int32_t(text.size()));
    keepDictionaryWordsWhole(source, language, allowed);
    keepProductTermsWhole(text, language, allowed);
    if (language == UILanguage::ja)
        keepKanaWordsWhole(text, allowed);
    return allowed;
}

std::vector<std::size_t> wordJoinerPlaces(std::u16string_view text, UILanguage language)
{
    const std::vector<bool> allowed = lineEndsKeepingWords(text, language);
    std::vector<std::size_t> places;
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (!allowed[at] && !U16_IS_TRAIL(text[at]) && text[at] != wordJoiner && text[at - 1] != wordJoiner)
            places.push_back(at);
    }
    return places;
}

std::u16string withWordJoiners(std::u16string_view text, UILanguage language)
{
    const std::vector<std::size_t> places = wordJoinerPlaces(text, language);
    std::u16string joined;
    joined.reserve(text.size() + places.size());
    std::size_t copied = 0;
    for (const std::size_t at : places) {
        joined.append(text.substr(copied, at - copied));
        joined += wordJoiner;
        copied = at;
    }
    joined.append(text.substr(copied));
    return joined;
}

} // namespace pellowmar
