// Where Chinese and Japanese lines may end without splitting a word.
#include "text/word-breaks.h"

#include <gtest/gtest.h>

#include <string>

namespace pellowmar {
namespace {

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
    std::string utf8;
    for (char16_t c : out) {
        // Enough of UTF-8 for the characters below (all in the BMP).
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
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

} // namespace
} // namespace pellowmar
