// Where Chinese and Japanese lines may end without splitting a word.
#include "text/word-breaks.h"

#include "tests/support/case-name.h"
#include "text/builtin-text-tables.h"
#include "text/text-table.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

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

// A Japanese text, the words in it that no line may split, and the words
// before which a line may still end (the rule glues no more than it must).
struct JapaneseCase {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> whole;
    std::vector<std::u16string> endsBefore;
};

void PrintTo(const JapaneseCase& c, std::ostream* out)
{
    *out << c.name;
}

class JapaneseWords : public testing::TestWithParam<JapaneseCase> {};

TEST_P(JapaneseWords, StayWholeWhereTheLayoutWouldSplitThem)
{
    const JapaneseCase& c = GetParam();
    const std::vector<bool> allowed = lineEndsKeepingWords(c.text, UILanguage::ja);
    SCOPED_TRACE(marked(c.text, UILanguage::ja));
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

INSTANTIATE_TEST_SUITE_P(Rows, JapaneseWords,
    testing::Values(
        // The request, in the shapes of the rows that ask for something.
        JapaneseCase {"tryAgain", u"もう一度お試しください。", {u"お試しください"}, {u"お試し"}},
        JapaneseCase {"checkIt", u"設定をご確認ください。", {u"ご確認ください"}, {u"ご確認"}},
        JapaneseCase {"addWidgets", u"ウィジェットを追加してください。", {u"ウィジェット", u"追加してください"}, {u"追加"}},
        JapaneseCase {"arrange", u"同じ間隔で並べてください。", {u"並べてください"}, {u"並べ"}},
        JapaneseCase {"choose", u"使っていない番号を選んでください。", {u"選んでください"}, {u"選ん"}},
        JapaneseCase {"unlockKeyring", u"キーリングのロックを解除してください。", {u"キーリング", u"ロック", u"解除してください"},
            {u"ロック", u"解除"}},
        JapaneseCase {"signIn", u"ログインしてください", {u"ログインしてください"}, {}},
        // The polite endings: "表示しま" / "す。" was the fault.
        JapaneseCase {"show", u"デスクトップに表示します。", {u"デスクトップ", u"表示します"}, {u"表示"}},
        JapaneseCase {"deleteQuestion", u"アニメーションを削除しますか？", {u"アニメーション", u"削除しますか"}, {u"削除"}},
        JapaneseCase {"notLoaded", u"まだ読み込んでいません。", {u"込んでいません"}, {}},
        JapaneseCase {"saved", u"設定を保存しました。", {u"保存しました"}, {u"保存"}},
        JapaneseCase {"arrangeLater", u"あとで並べましょう", {u"並べましょう"}, {u"並べ"}},
        JapaneseCase {"savedAlready", u"設定は保存済みです。", {u"済みです"}, {}},
        JapaneseCase {"notFound", u"見つかりませんでした。", {u"つかりませんでした"}, {}},
        JapaneseCase {"endUp", u"つい忘れてしまう", {u"忘れてしまう"}, {}},
        // Names the dictionary does not know, and loanwords it cuts.
        JapaneseCase {"productName", u"ペロウマーのウィジェットホスト", {u"ペロウマー", u"ウィジェットホスト"}, {u"ウィジェット"}},
        JapaneseCase {"sceneName", u"ストリートチェイス・シーン", {u"ストリートチェイス", u"シーン"}, {u"シーン"}}),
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
