// Where Chinese and Japanese lines may end without splitting a word.
#include "text/word-breaks.h"

#include "tests/support/case-name.h"
#include "tests/text/glossary-tables.h"
#include "text/builtin-text-tables.h"
#include "text/text-table.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace pellowmar {
namespace {

std::string utf8(std::u16string_view text)
{
    std::string out;
    icu::UnicodeString(false, text.data(), int32_t(text.size())).toUTF8String(out);
    return out;
}

// The text with "|" at every offset where a line may not end.
std::string marked(std::u16string_view text, UILanguage language)
{
    const std::vector<bool> allowed = lineEndsKeepingWords(text, language);
    EXPECT_EQ(allowed.size(), text.size() + 1);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!allowed[i])
            out += u'|';
        out += text[i];
    }
    return utf8(out);
}

std::u16string utf16(std::string_view utf8)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    return std::u16string(reinterpret_cast<const char16_t*>(text.getBuffer()), std::size_t(text.length()));
}

TEST(WordBreaks, KatakanaWordsStayWhole)
{
    // "パフォーマー" is one word: no line ends inside it.
    const std::string shown = marked(u"パフォーマーを選択", UILanguage::ja);
    EXPECT_EQ(shown.substr(0, shown.find("を")), "パ|フ|ォ|ー|マ|ー");
}

TEST(WordBreaks, ChineseWordsStayWhole)
{
    EXPECT_EQ(marked(u"选择出演", UILanguage::zh), "选|择出|演");
    EXPECT_EQ(marked(u"選擇出演", UILanguage::zhHant), "選|擇出|演");
}

TEST(WordBreaks, OtherLanguagesAndLatinTextAreLeftToTheLayout)
{
    for (UILanguage language : {UILanguage::en, UILanguage::de, UILanguage::ko}) {
        EXPECT_FALSE(keepsWordsTogether(language));
        EXPECT_EQ(marked(u"选择出演", language), "选择出演");
    }
    EXPECT_EQ(marked(u"Hel rider", UILanguage::ja), "Hel rider");
    EXPECT_EQ(marked(u"", UILanguage::ja), "");
}

// A text, the words in it that no line may split, and the words before which
// a line may still end (the rule glues no more than it must).
struct WordCase {
    const char* name;
    UILanguage language;
    std::u16string text;
    std::vector<std::u16string> whole;
    std::vector<std::u16string> endsBefore;
};

void PrintTo(const WordCase& c, std::ostream* out)
{
    *out << c.name;
}

class WordsKeptWhole : public testing::TestWithParam<WordCase> {};

TEST_P(WordsKeptWhole, StayWholeWhereTheLayoutWouldSplitThem)
{
    const WordCase& c = GetParam();
    const std::vector<bool> allowed = lineEndsKeepingWords(c.text, c.language);
    SCOPED_TRACE(marked(c.text, c.language));
    for (const std::u16string& word : c.whole) {
        const std::size_t at = c.text.find(word);
        ASSERT_NE(at, std::u16string::npos);
        for (std::size_t i = at + 1; i < at + word.size(); ++i)
            EXPECT_FALSE(allowed[i]) << utf8(word) << " split after " << (i - at);
    }
    for (const std::u16string& word : c.endsBefore) {
        const std::size_t at = c.text.find(word);
        ASSERT_NE(at, std::u16string::npos);
        EXPECT_TRUE(allowed[at]) << "no line may end before " << utf8(word);
    }
}

INSTANTIATE_TEST_SUITE_P(Japanese, WordsKeptWhole,
    testing::Values(
        // The request, in the shapes of the rows that ask for something.
        WordCase {"tryAgain", UILanguage::ja, u"もう一度お試しください。", {u"お試しください"}, {u"お試し"}},
        WordCase {"checkIt", UILanguage::ja, u"設定をご確認ください。", {u"ご確認ください"}, {u"ご確認"}},
        WordCase {"addWidgets", UILanguage::ja, u"ウィジェットを追加してください。", {u"ウィジェット", u"追加してください"}, {u"追加"}},
        WordCase {"arrange", UILanguage::ja, u"同じ間隔で並べてください。", {u"並べてください"}, {u"並べ"}},
        WordCase {"choose", UILanguage::ja, u"使っていない番号を選んでください。", {u"選んでください"}, {u"選ん"}},
        WordCase {"unlockKeyring", UILanguage::ja, u"キーリングのロックを解除してください。", {u"キーリング", u"ロック", u"解除してください"},
            {u"ロック", u"解除"}},
        WordCase {"signIn", UILanguage::ja, u"ログインしてください", {u"ログインしてください"}, {}},
        // The polite endings: "表示しま" / "す。" was the fault.
        WordCase {"show", UILanguage::ja, u"デスクトップに表示します。", {u"デスクトップ", u"表示します"}, {u"表示"}},
        WordCase {"deleteQuestion", UILanguage::ja, u"アニメーションを削除しますか？", {u"アニメーション", u"削除しますか"}, {u"削除"}},
        WordCase {"notLoaded", UILanguage::ja, u"まだ読み込んでいません。", {u"込んでいません"}, {}},
        WordCase {"saved", UILanguage::ja, u"設定を保存しました。", {u"保存しました"}, {u"保存"}},
        WordCase {"arrangeLater", UILanguage::ja, u"あとで並べましょう", {u"並べましょう"}, {u"並べ"}},
        WordCase {"savedAlready", UILanguage::ja, u"設定は保存済みです。", {u"済みです"}, {}},
        WordCase {"notFound", UILanguage::ja, u"見つかりませんでした。", {u"つかりませんでした"}, {}},
        WordCase {"endUp", UILanguage::ja, u"つい忘れてしまう", {u"忘れてしまう"}, {}},
        // Names the dictionary does not know, and loanwords it cuts.
        WordCase {"productName", UILanguage::ja, u"ペロウマーのウィジェットホスト", {u"ペロウマー", u"ウィジェットホスト"}, {u"ウィジェット"}},
        WordCase {"sceneName", UILanguage::ja, u"ストリートチェイス・シーン", {u"ストリートチェイス", u"シーン"}, {u"シーン"}},
        // A term of the product that the dictionary cuts in two.
        WordCase {"pause", UILanguage::ja, u"再生を一時停止しました", {u"一時停止しました"}, {u"一時停止"}}),
    test::NamedByContent());

// The product's terms, which the dictionaries cut ("小|工具", "小组|件") or do
// not know ("密|钥|环"), beside the words around them.
INSTANTIATE_TEST_SUITE_P(Chinese, WordsKeptWhole,
    testing::Values(
        WordCase {"removeWidgetHant", UILanguage::zhHant, u"選「移除小工具」", {u"小工具"}, {u"小工具", u"移除"}},
        WordCase {"removeWidget", UILanguage::zh, u"选「移除小组件」", {u"小组件"}, {u"小组件", u"移除"}},
        WordCase {"addWidget", UILanguage::zh, u"添加小组件", {u"小组件"}, {u"小组件"}},
        WordCase {"addNumberedWidgetsHant", UILanguage::zhHant, u"再改加帶編號的小工具。", {u"小工具"}, {u"小工具"}},
        WordCase {"playsAmongWidgets", UILanguage::zh, u"出演在桌面小组件之间演出", {u"出演", u"桌面", u"小组件"},
            {u"小组件", u"之间", u"演出"}},
        WordCase {"placeWidgets", UILanguage::zh, u"摆放小组件", {u"摆放", u"小组件"}, {u"小组件"}},
        WordCase {"widgetHost", UILanguage::zh, u"小组件宿主未运行", {u"小组件宿主"}, {u"未"}},
        WordCase {"widgetHostHant", UILanguage::zhHant, u"小工具主機未執行", {u"小工具主機"}, {u"未"}},
        WordCase {"openAtLogin", UILanguage::zh, u"登录时启动", {u"登录时启动"}, {}},
        WordCase {"openAtLoginHant", UILanguage::zhHant, u"登入時啟動", {u"登入時啟動"}, {}},
        WordCase {"signOut", UILanguage::zh, u"退出登录", {u"退出登录"}, {}},
        WordCase {"systemTray", UILanguage::zh, u"最小化到系统托盘", {u"系统托盘"}, {u"系统托盘"}},
        WordCase {"systemTrayHant", UILanguage::zhHant, u"最小化到系統匣", {u"系統匣"}, {u"系統匣"}},
        WordCase {"keyring", UILanguage::zh, u"解锁密钥环", {u"密钥环"}, {u"密钥环"}},
        WordCase {"thisComputer", UILanguage::zh, u"清理本机数据", {u"本机"}, {u"本机", u"数据"}},
        WordCase {"clickHant", UILanguage::zhHant, u"點選「繼續」", {u"點選", u"繼續"}, {u"繼續"}}),
    test::NamedByContent());

// "ください" (77 interface rows), "ます" and their kin, wherever the tables
// use them: neither split nor cut from the kana before.
TEST(WordBreaks, EveryJapaneseRowKeepsItsVerbEndingsWhole)
{
    constexpr std::u16string_view endings[] {u"ください", u"ます", u"ません", u"ました", u"でした", u"です"};
    bool checked = false;
    for (BuiltinTextTable table : {BuiltinTextTable::interface, BuiltinTextTable::templates, BuiltinTextTable::content}) {
        for (const auto& [source, row] : parseTextTableFile(builtinTextTableFile(table, UILanguage::ja))) {
            const std::u16string text = utf16(row);
            const std::vector<bool> allowed = lineEndsKeepingWords(text, UILanguage::ja);
            for (const std::u16string_view ending : endings) {
                for (std::size_t at = text.find(ending); at != std::u16string::npos; at = text.find(ending, at + 1)) {
                    checked = true;
                    const bool afterKana = at > 0 && text[at - 1] >= u'ぁ' && text[at - 1] <= u'ゖ';
                    for (std::size_t i = afterKana ? at : at + 1; i < at + ending.size(); ++i)
                        EXPECT_FALSE(allowed[i]) << source << " -> " << marked(text, UILanguage::ja);
                }
            }
        }
    }
    EXPECT_TRUE(checked);
}

// The terms the glossary lists for each language the rule keeps words in,
// as UTF-16.
std::vector<std::pair<UILanguage, std::u16string>> glossaryTerms()
{
    const std::vector<std::vector<std::string>> rows = test::glossaryTable("Terms", 9);
    EXPECT_FALSE(rows.empty());
    std::vector<std::pair<UILanguage, std::u16string>> terms;
    // The columns: idea, zh-Hans, zh-Hant, en, fr, de, ja, ko, es.
    for (const auto& cells : rows) {
        for (const auto& [column, language] : {std::pair {1, UILanguage::zh}, {2, UILanguage::zhHant}, {6, UILanguage::ja}}) {
            for (const std::string& term : test::glossaryTermsInCell(cells[std::size_t(column)]))
                terms.emplace_back(language, utf16(term));
        }
    }
    return terms;
}

// The glossary's terms that a line may split in `text`, each with the text
// marked where no line may end; empty when none.
std::string splitTerms(std::u16string_view text, UILanguage language,
    const std::vector<std::pair<UILanguage, std::u16string>>& terms)
{
    const std::vector<bool> allowed = lineEndsKeepingWords(text, language);
    std::string split;
    for (const auto& [termLanguage, term] : terms) {
        if (termLanguage != language)
            continue;
        for (std::size_t at = text.find(term); at != std::u16string_view::npos; at = text.find(term, at + 1)) {
            if (std::find(allowed.begin() + std::ptrdiff_t(at + 1), allowed.begin() + std::ptrdiff_t(at + term.size()), true)
                != allowed.begin() + std::ptrdiff_t(at + term.size()))
                split += utf8(term) + " in " + marked(text, language) + "\n";
        }
    }
    return split;
}

TEST(WordBreaks, EveryGlossaryTermStaysWhole)
{
    const auto terms = glossaryTerms();
    // The cells name their terms among notes: "構成; 設定 on the process
    // page, …" names 構成 and 設定, and its examples in parentheses none.
    const auto named = [&](UILanguage language, std::u16string_view term) {
        return std::ranges::find(terms, std::pair {language, std::u16string(term)}) != terms.end();
    };
    EXPECT_TRUE(named(UILanguage::zhHant, u"小工具"));
    EXPECT_TRUE(named(UILanguage::zh, u"格"));
    EXPECT_TRUE(named(UILanguage::ja, u"設定"));
    EXPECT_TRUE(named(UILanguage::ja, u"編集に戻る"));
    EXPECT_FALSE(named(UILanguage::ja, u"再生を一時停止しました"));
    for (const auto& [language, term] : terms) {
        // On its own, and inside a sentence.
        for (const std::u16string& text : {term, u"请在" + term + u"里选择"})
            EXPECT_EQ(splitTerms(text, language, terms), "");
    }
}

// Every row the interface shows in Chinese and Japanese: the Simplified
// Chinese source texts, and the Traditional Chinese and Japanese rows.
TEST(WordBreaks, NoRowSplitsAGlossaryTerm)
{
    const auto terms = glossaryTerms();
    for (BuiltinTextTable table : {BuiltinTextTable::interface, BuiltinTextTable::templates, BuiltinTextTable::content}) {
        for (const auto& [source, row] : parseTextTableFile(builtinTextTableFile(table, UILanguage::zhHant)))
            EXPECT_EQ(splitTerms(utf16(source), UILanguage::zh, terms), "");
        for (UILanguage language : {UILanguage::zhHant, UILanguage::ja}) {
            for (const auto& [source, row] : parseTextTableFile(builtinTextTableFile(table, language)))
                EXPECT_EQ(splitTerms(utf16(row), language, terms), "");
        }
    }
}

// The app's text documents join their text again whenever it changes, their
// own joiners included: joining a joined text must change nothing, or the
// words kept whole depend on how often a text was laid out.
TEST(WordBreaks, AJoinedTextGetsNoMoreJoiners)
{
    bool checked = false;
    const auto joinOnce = [&](std::u16string_view text, UILanguage language) {
        const std::u16string joined = withWordJoiners(text, language);
        checked = checked || joined != text;
        EXPECT_EQ(wordJoinerPlaces(joined, language), std::vector<std::size_t>()) << utf8(joined);
    };
    for (UILanguage language : {UILanguage::zhHant, UILanguage::ja}) {
        for (const auto& [source, row] : parseTextTableFile(builtinTextTableFile(BuiltinTextTable::interface, language))) {
            joinOnce(utf16(row), language);
            if (language == UILanguage::zhHant)
                joinOnce(utf16(source), UILanguage::zh);
        }
    }
    EXPECT_TRUE(checked);
    // "還沒讀到": read with its joiners, the dictionary found "沒讀" a word.
    const std::u16string joined = withWordJoiners(u"它還沒讀到這次搭配", UILanguage::zhHant);
    EXPECT_EQ(withWordJoiners(joined, UILanguage::zhHant), joined);
}

TEST(WordBreaks, JoinersStandWhereNoLineMayEndAndNowhereElse)
{
    const std::u16string text = u"デスクトップに表示します。";
    const std::vector<bool> allowed = lineEndsKeepingWords(text, UILanguage::ja);
    std::u16string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && !allowed[i])
            expected += wordJoiner;
        expected += text[i];
    }
    EXPECT_EQ(withWordJoiners(text, UILanguage::ja), expected);
    EXPECT_NE(expected, text);
    // A joiner the text has already is not doubled; other languages get none.
    const std::u16string joinedOnce = std::u16string(u"デ") + wordJoiner + u"スクトップ";
    EXPECT_EQ(withWordJoiners(joinedOnce, UILanguage::ja).find(std::u16string(2, wordJoiner)), std::u16string::npos);
    EXPECT_EQ(withWordJoiners(text, UILanguage::en), text);
    // Never between the two halves of a character outside the BMP.
    const std::u16string rare = u"𠮷野家に並べてください";
    const std::u16string joined = withWordJoiners(rare, UILanguage::ja);
    EXPECT_EQ(joined.substr(0, 2), rare.substr(0, 2));
}

} // namespace
} // namespace pellowmar
