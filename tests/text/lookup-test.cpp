#include "text/content-copy.h"
#include "text/copy.h"
#include "text/text-table.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Installs a content copy table for one test and removes it afterwards, so that
// every test starts with the built-in content table.
class LookupTest : public testing::Test {
protected:
    void TearDown() override { installContentCopy(nullptr); }

    static void install(std::initializer_list<std::tuple<const char*, UILanguage::Value, const char*>> texts)
    {
        auto table = std::make_shared<TextTable>();
        for (const auto& [source, language, text] : texts)
            table->set(source, language, text);
        installContentCopy(std::move(table));
    }

    static bool recorded(const std::string& key) { return Copy::missingKeys().count(key) == 1; }
};

TEST(TemplateTest, ValuesBecomeNumberedPlaceholdersAndPlainArguments)
{
    const Copy::Template built = Copy::Template().text("更换格子 ").value(3).text("：").value("X");
    EXPECT_EQ(built.templateText(), "更换格子 {0}：{1}");
    EXPECT_EQ(built.arguments(), (std::vector<std::string>{"3", "X"}));

    const Copy::Template numbers = Copy::Template().value(0).value(-12).value(std::int64_t{1234567}).value(7u);
    EXPECT_EQ(numbers.templateText(), "{0}{1}{2}{3}");
    EXPECT_EQ(numbers.arguments(), (std::vector<std::string>{"0", "-12", "1234567", "7"}));
}

TEST(FillTest, ReplacesOnlyPlaceholdersThatNameAnArgument)
{
    struct Case {
        const char* templateText;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"{1} 與 {0}", {"a", "b"}, "b 與 a"},
        {"{0}{0}-{1}", {"x", "y"}, "xx-y"},
        {"{0} and {2}", {"a", "b"}, "a and {2}"},
        {"{0} drops the rest", {"a", "b", "c"}, "a drops the rest"},
        {"{} {x} {-1} { 0} {0", {"a"}, "{} {x} {-1} { 0} {0"},
        {"{{0}}", {"a"}, "{a}"},
        {"{00}{01}", {"a", "b"}, "ab"},
        {"{99999999999999999999999}", {"a"}, "{99999999999999999999999}"},
        {"{０}", {"a"}, "{０}"},
        {"no placeholders", {"a"}, "no placeholders"},
        {"", {}, ""},
        {"{0}", {"{1}"}, "{1}"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(Copy::fill(testCase.templateText, testCase.arguments), testCase.expected) << testCase.templateText;
}

TEST_F(LookupTest, ChineseReturnsTheSourceWithoutLookingUp)
{
    const std::string source = "没有任何表认识的文字·zh";
    EXPECT_EQ(Copy::text(source, UILanguage::zh), source);
    EXPECT_FALSE(recorded(source));
}

TEST_F(LookupTest, UnknownSourceGivesTheSourceAndIsRecorded)
{
    const std::string source = "没有任何表认识的文字·fr";
    EXPECT_EQ(Copy::text(source, UILanguage::fr), source);
    EXPECT_TRUE(recorded(source));
    EXPECT_FALSE(recorded("fr:" + source));
}

TEST_F(LookupTest, MissingLanguageFallsBackToEnglishThenSourceAndIsRecorded)
{
    install({{"只有英文的行", UILanguage::en, "English only"}, {"只有法文的行", UILanguage::fr, "Seulement"}});
    EXPECT_EQ(Copy::text("只有英文的行", UILanguage::ko), "English only");
    EXPECT_TRUE(recorded("ko:只有英文的行"));
    EXPECT_EQ(Copy::text("只有法文的行", UILanguage::de), "只有法文的行");
    EXPECT_TRUE(recorded("de:只有法文的行"));
    EXPECT_EQ(Copy::text("只有法文的行", UILanguage::fr), "Seulement");
}

TEST_F(LookupTest, InstalledContentCopyAnswersAndCanBeRemoved)
{
    install({{"装上的名字", UILanguage::ja, "インストール済み"}});
    EXPECT_EQ(Copy{UILanguage::ja}.text("装上的名字"), "インストール済み");
    installContentCopy(nullptr);
    EXPECT_EQ(Copy{UILanguage::ja}.text("装上的名字"), "装上的名字");
}

TEST_F(LookupTest, LocalizedAnswersChineseJapaneseAndEnglishWithoutTables)
{
    const Copy::Template source = Copy::Template("没有这个模板 ").value(5).text(" · ").value("名");
    EXPECT_EQ(Copy{UILanguage::zh}.localized(source, "日本語", "English"), "没有这个模板 5 · 名");
    EXPECT_EQ(Copy{UILanguage::ja}.localized(source, "日本語", "English"), "日本語");
    EXPECT_EQ(Copy{UILanguage::en}.localized(source, "日本語", "English"), "English");
    EXPECT_FALSE(recorded("ja:" + source.templateText()));
    EXPECT_FALSE(recorded("en:" + source.templateText()));
}

TEST_F(LookupTest, LocalizedWithoutATemplateRowFallsBackToTheCallersEnglish)
{
    const Copy::Template source = Copy::Template("也没有这个模板 ").value(1);
    for (UILanguage language : {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ko, UILanguage::es}) {
        EXPECT_EQ(Copy{language}.localized(source, "日本語", "English 1"), "English 1");
        EXPECT_TRUE(recorded(std::string(language.rawValue()) + ":" + source.templateText()));
    }
}

} // namespace
} // namespace pellowmar

namespace pellowmar {
namespace {

TEST_F(LookupTest, BuiltInTablesAnswerTheirGivenTranslations)
{
    struct Case {
        const char* source;
        UILanguage language;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"全部", UILanguage::de, "Alle"},
        {"全部", UILanguage::zh, "全部"},
        {"全部", UILanguage::ja, "すべて"},
        {"关于 pellowmar", UILanguage::ja, "ペロウマーについて"},
        {"关于 pellowmar", UILanguage::ko, "pellowmar 정보"},
        {"间隔 5 分钟", UILanguage::fr, "pause de 5\u00a0minutes"},
        {"墨团", UILanguage::ja, "すみだま"},
        {"墨团", UILanguage::en, "Inkball"},
        {"墨团", UILanguage::zh, "墨团"},
        {"天上的鲸", UILanguage::de, "Der Himmelswal"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(Copy::text(testCase.source, testCase.language), testCase.expected) << testCase.source;
}

TEST_F(LookupTest, ContentTableRowWinsOverTheInterfaceRowAndIsFinal)
{
    // "全部" is an interface row with every language; the content row replaces it
    // whole, so a language the content row lacks is not taken from the interface.
    install({{"全部", UILanguage::de, "Sämtliche"}, {"全部", UILanguage::en, "Everything"}});
    EXPECT_EQ(Copy::text("全部", UILanguage::de), "Sämtliche");
    EXPECT_EQ(Copy::text("全部", UILanguage::ja), "Everything");
    EXPECT_TRUE(recorded("ja:全部"));
}

TEST_F(LookupTest, InstalledCopyReplacesABuiltInNameAndTheMergedTableKeepsTheRest)
{
    auto merged = std::make_shared<TextTable>(Copy::contentTable());
    TextEntry inkball;
    inkball.set(UILanguage::en, "Ink Ball");
    inkball.set(UILanguage::ja, "インクボール");
    merged->replace("墨团", inkball);
    installContentCopy(merged);
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "インクボール");
    EXPECT_EQ(Copy::text("天上的鲸", UILanguage::ja), "空のクジラ");
    installContentCopy(nullptr);
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "すみだま");
}

TEST_F(LookupTest, TemplateTableTranslatesAndLocalisesArguments)
{
    const Copy::Template slot = Copy::Template("格子 ").value(2).text("，").value("墨团");
    EXPECT_EQ(Copy{UILanguage::zh}.localized(slot, "ja", "en"), "格子 2，墨团");
    EXPECT_EQ(Copy{UILanguage::zhHant}.localized(slot, "ja", "en"), "格子 2，墨團");
    EXPECT_EQ(Copy{UILanguage::ko}.localized(slot, "ja", "en"), "슬롯 2, 잉크볼");
    EXPECT_EQ(Copy{UILanguage::fr}.localized(slot, "ja", "en"), "Emplacement 2, Inkball");
    EXPECT_EQ(Copy{UILanguage::de}.localized(slot, "ja", "en"), "Steckplatz 2, Inkball");
    EXPECT_EQ(Copy{UILanguage::es}.localized(slot, "ja", "en"), "Ranura 2, Inkball");

    // An argument row that lacks the language is used as given, with no English
    // fallback and nothing recorded.
    install({{"只有英文的名字", UILanguage::en, "English name"}});
    const Copy::Template unknown = Copy::Template("格子 ").value(1).text("，").value("只有英文的名字");
    EXPECT_EQ(Copy{UILanguage::de}.localized(unknown, "ja", "en"), "Steckplatz 1, 只有英文的名字");
    EXPECT_FALSE(recorded("de:只有英文的名字"));
}

TEST_F(LookupTest, TemplateRowWithoutTheLanguageFallsBackToEnglish)
{
    // "{0} 场景" has only its English column so far; whichever language a row
    // lacks comes out in the caller's English.
    const Copy::Template scenes = Copy::Template().value(4).text(" 场景");
    for (UILanguage language : {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ko, UILanguage::es}) {
        const std::string text = Copy{language}.localized(scenes, "4 シーン", "Scenes: 4");
        if (!Copy::templateTable().find("{0} 场景")->has(language)) {
            EXPECT_EQ(text, "Scenes: 4");
            EXPECT_TRUE(recorded(std::string(language.rawValue()) + ":{0} 场景"));
        } else {
            EXPECT_NE(text.find('4'), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace pellowmar
