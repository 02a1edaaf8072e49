/*
 * Tests Copy, which looks up and fills interface text keyed by its simplified Chinese source.
 * Template builds numbered placeholders and their arguments. fill replaces placeholders and plural
 * blocks using the language's plural category, caps the result at maxComposedTextSize and merges
 * French and Spanish articles before a name. text tries the content table before the interface
 * table, then English, then the source, and records what was missing. localized translates whole
 * templates through the template table. installContentCopy changes state every lookup shares, so
 * LookupTest resets it after each test.
 */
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
    // Passing nullptr restores the built-in content table, so an install in one test cannot leak
    // into the next.
    void TearDown() override { installContentCopy(nullptr); }

    // Builds a new table from source, language and text rows and installs it as the content copy,
    // replacing any earlier install.
    static void install(std::initializer_list<std::tuple<const char*, UILanguage::Value, const char*>> texts)
    {
        auto table = std::make_shared<TextTable>();
        for (const auto& [source, language, text] : texts)
            table->set(source, language, text);
        installContentCopy(std::move(table));
    }

    // Missing keys accumulate across the whole process and are not cleared here, so each test
    // looks up sources no other test uses. For text, the key is the bare source when no row
    // exists, and language:source when a row lacks that language.
    static bool recorded(const std::string& key) { return Copy::missingKeys().count(key) == 1; }
};

TEST(TemplateTest, ValuesBecomeNumberedPlaceholdersAndPlainArguments)
{
    // Text pieces are copied verbatim, and each value becomes the next {n}, counted from 0 in call
    // order.
    const Copy::Template built = Copy::Template().text("更换格子 ").value(3).text("：").value("X");
    EXPECT_EQ(built.templateText(), "更换格子 {0}：{1}");
    EXPECT_EQ(built.arguments(), (std::vector<std::string>{"3", "X"}));

    // Integers of any type and sign are written as plain decimal arguments.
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
    // Only braces holding ASCII digits that name an existing argument are replaced. Leading zeros
    // are allowed. Signs, spaces, letters, full-width digits, unclosed braces and numbers too
    // large to parse stay literal. Outer braces are not escapes, so {{0}} gives {a}. Extra
    // arguments are dropped, and an inserted argument is not scanned again.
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

TEST(FillTest, CountsChooseTheBranchOfTheirLanguagesPluralCategory)
{
    struct Case {
        UILanguage language;
        const char* templateText;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const char* widgets = "{0, plural, one {# widget} other {# widgets}}";
    // With a language, fill chooses the branch from that language's plural category. fr puts 0 in
    // one, de and es do not, and ko has only other, so 1 takes other there.
    const std::vector<Case> cases {
        // French counts 0 as one, German and Spanish do not.
        {UILanguage::fr, widgets, {"0"}, "0 widget"},
        {UILanguage::fr, widgets, {"1"}, "1 widget"},
        {UILanguage::fr, widgets, {"2"}, "2 widgets"},
        {UILanguage::de, widgets, {"0"}, "0 widgets"},
        {UILanguage::de, widgets, {"1"}, "1 widget"},
        {UILanguage::es, widgets, {"1"}, "1 widget"},
        {UILanguage::es, widgets, {"12"}, "12 widgets"},
        {UILanguage::ko, widgets, {"1"}, "1 widgets"},
        // An exact match comes first; a missing category falls back to other.
        {UILanguage::de, "{0, plural, =1 {ein Feld} one {# Feld} other {# Felder}}", {"1"}, "ein Feld"},
        {UILanguage::de, "{0, plural, other {# Felder}}", {"1"}, "1 Felder"},
        // Placeholders and blocks inside a branch are filled too; "#" is the
        // innermost count.
        {UILanguage::de, "{0, plural, one {# von {1, plural, one {# Feld} other {# Feldern}}} other {#}}", {"1", "3"},
            "1 von 3 Feldern"},
        {UILanguage::fr, "A{0, plural,one{x}other{y}}B{0}", {"4"}, "AyB4"},
        // A text that is not a whole number takes other.
        {UILanguage::fr, widgets, {"1.5"}, "1.5 widgets"},
        {UILanguage::fr, widgets, {"un"}, "un widgets"},
        // Anything that is not a well-formed block stays as written.
        {UILanguage::fr, "{0, plural, one {# widget}", {"1"}, "{0, plural, one {# widget}"},
        {UILanguage::fr, "{0, plural, one {# widget}}", {"2"}, "{0, plural, one {# widget}}"},
        {UILanguage::fr, "{0, plural,}", {"2"}, "{0, plural,}"},
        {UILanguage::fr, "{0, select, one {x} other {y}}", {"2"}, "{0, select, one {x} other {y}}"},
        {UILanguage::fr, "{1, plural, other {#}}", {"2"}, "{1, plural, other {#}}"},
        {UILanguage::fr, "{0, plural, one {# {widget} other {# widgets}}", {"2"}, "{0, plural, one {# {widget} other {# widgets}}"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Copy::fill(testCase.templateText, testCase.arguments, testCase.language), testCase.expected)
            << testCase.language.rawValue() << ": " << testCase.templateText;
    }
}

// Six nested blocks go past the depth fill will expand, so at least one block header survives in
// the output; two levels expand fully, and the inner # is the count.
TEST(FillTest, NestingBeyondFourBlocksStaysAsWritten)
{
    std::string nested = "#";
    for (int depth = 0; depth < 6; ++depth)
        nested = "{0, plural, other {" + nested + "}}";
    const std::string filled = Copy::fill(nested, {"7"}, UILanguage::fr);
    EXPECT_NE(filled.find("{0, plural, other {"), std::string::npos) << filled;
    EXPECT_EQ(Copy::fill("{0, plural, other {{0, plural, other {#!}}}}", {"7"}, UILanguage::fr), "7!");
}

TEST(FillTest, ArgumentsAreInsertedAsWrittenAndNeverReadAsTemplate)
{
    struct Case {
        UILanguage language;
        const char* templateText;
        std::vector<std::string> values;
        std::vector<std::string> shown;
        const char* expected;
    };
    const char* widgets = "{0, plural, one {# widget} other {# widgets}}";
    // With separate values and shown texts, the value chooses the branch while the shown text
    // fills # and {n}. Shown text is inserted verbatim and never parsed, and a value that is not a
    // whole number takes other.
    const std::vector<Case> cases {
        // The branch is the number's, whatever the number is shown as.
        {UILanguage::fr, widgets, {"1"}, {"un"}, "un widget"},
        {UILanguage::fr, widgets, {"3"}, {"trois"}, "trois widgets"},
        {UILanguage::de, "{0, plural, one {# von {1, plural, one {# Feld} other {# Feldern}}} other {#}}", {"1", "3"},
            {"ein", "drei"}, "ein von drei Feldern"},
        // Syntax in a shown argument is text.
        {UILanguage::fr, widgets, {"3"}, {"{0, plural, other {# #}}"}, "{0, plural, other {# #}} widgets"},
        {UILanguage::es, "{0, plural, other {#}} / {0}", {"2"}, {"#{0}"}, "#{0} / #{0}"},
        {UILanguage::fr, widgets, {"{0, plural, one {x} other {y}}"}, {"{0, plural, one {x} other {y}}"},
            "{0, plural, one {x} other {y}} widgets"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Copy::fill(testCase.templateText, testCase.values, testCase.shown, testCase.language), testCase.expected)
            << testCase.language.rawValue() << ": " << testCase.templateText;
    }
}

TEST(FillTest, AFilledTextStopsAtItsLimitOnAWholeCharacter)
{
    const std::string ellipsis = "\u2026";
    // Two arguments, 40,000 ASCII x and 20,000 two-byte é, each make the output overflow
    // maxComposedTextSize, so the cut falls inside the first copy of the argument.
    for (const std::string& argument : {std::string(40'000, 'x'), [] {
             std::string accents;
             for (int i = 0; i < 20'000; ++i)
                 accents += "\u00e9";
             return accents;
         }()}) {
        const std::string filled = Copy::fill("{0, plural, other {# et #}}", {"7"}, {argument}, UILanguage::fr);
        // The result ends in a three-byte ellipsis and is at most 4 bytes under the limit.
        ASSERT_LE(filled.size(), Copy::maxComposedTextSize);
        ASSERT_GE(filled.size(), Copy::maxComposedTextSize - 4);
        ASSERT_TRUE(filled.ends_with(ellipsis)) << filled.substr(filled.size() - 8);
        const std::string before = filled.substr(0, filled.size() - ellipsis.size());
        // The kept text ends on one full x or one full é, its 2 bytes, so no UTF-8 character is
        // split.
        EXPECT_TRUE(before.ends_with(argument.substr(0, argument.front() == 'x' ? 1 : 2)));
        EXPECT_TRUE(argument.starts_with(before));
    }
}

TEST(FillTest, NamesWithAnArticleJoinTheWordBeforeThem)
{
    struct Case {
        UILanguage language;
        const char* templateText;
        const char* name;
        const char* expected;
    };
    // In fr, a name's leading article merges with the word before it: de plus Le gives du, de plus
    // Les gives des, à plus Le gives au, à plus Les gives aux. De before a vowel without an
    // article becomes d’, and La, L’ or an article after another word is only lowered. In es, el
    // merges with de and a, and nothing is elided.
    const std::vector<Case> cases {
        {UILanguage::fr, "les animations de {0}…", "Le cavalier de Hel", "les animations du cavalier de Hel…"},
        {UILanguage::fr, "les animations de {0}…", "Les vallées", "les animations des vallées…"},
        {UILanguage::fr, "les animations de {0}…", "La skateuse", "les animations de la skateuse…"},
        {UILanguage::fr, "les animations de {0}…", "L’escouade orange", "les animations de l’escouade orange…"},
        {UILanguage::fr, "les animations de {0}…", "Inkball", "les animations d’Inkball…"},
        {UILanguage::fr, "les animations de {0}…", "Mira", "les animations de Mira…"},
        {UILanguage::fr, "Retour à {0}", "Le marché", "Retour au marché"},
        {UILanguage::fr, "Retour à {0}", "Les tournesols", "Retour aux tournesols"},
        {UILanguage::fr, "Choisir {0}", "Le vélo rouge", "Choisir le vélo rouge"},
        // At the start, after punctuation or inside quotation marks the name
        // stays as it is.
        {UILanguage::fr, "{0}", "Le vélo rouge", "Le vélo rouge"},
        {UILanguage::fr, "Nouvelle scène\u202f: {0}", "Le marché", "Nouvelle scène\u202f: Le marché"},
        {UILanguage::fr, "Case 2, {0}", "Le marché", "Case 2, Le marché"},
        {UILanguage::fr, "la scène «\u202f{0}\u202f»", "Le marché", "la scène «\u202fLe marché\u202f»"},
        {UILanguage::es, "las animaciones de {0}…", "El jinete de Hel", "las animaciones del jinete de Hel…"},
        {UILanguage::es, "Volver a {0}", "El mercado", "Volver al mercado"},
        {UILanguage::es, "las animaciones de {0}…", "La bicicleta roja", "las animaciones de la bicicleta roja…"},
        {UILanguage::es, "las animaciones de {0}…", "Inkball", "las animaciones de Inkball…"},
        {UILanguage::es, "Nueva escena: {0}", "El mercado", "Nueva escena: El mercado"},
        // German declines by gender, so its templates never put a name here;
        // the name is left alone, as in every other language.
        {UILanguage::de, "Animationen von {0}", "Der Hel-Reiter", "Animationen von Der Hel-Reiter"},
        {UILanguage::en, "the animation of {0}", "The sky whale", "the animation of The sky whale"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Copy::fill(testCase.templateText, {testCase.name}, testCase.language), testCase.expected)
            << testCase.language.rawValue() << ": " << testCase.templateText;
    }
}

// zh is the source language, so the source comes back with no lookup and nothing is recorded.
TEST_F(LookupTest, ChineseReturnsTheSourceWithoutLookingUp)
{
    const std::string source = "没有任何表认识的文字·zh";
    EXPECT_EQ(Copy::text(source, UILanguage::zh), source);
    EXPECT_FALSE(recorded(source));
}

// With no row at all, the source comes back and the bare source, with no language prefix, is
// recorded.
TEST_F(LookupTest, UnknownSourceGivesTheSourceAndIsRecorded)
{
    const std::string source = "没有任何表认识的文字·fr";
    EXPECT_EQ(Copy::text(source, UILanguage::fr), source);
    EXPECT_TRUE(recorded(source));
    EXPECT_FALSE(recorded("fr:" + source));
}

// A row without the asked language gives its en text if it has one, otherwise the source; either
// way language:source is recorded.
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
    // A Copy built with only a language reads the installed tables at each call, so removing the
    // install changes the very next lookup.
    EXPECT_EQ(Copy{UILanguage::ja}.text("装上的名字"), "インストール済み");
    installContentCopy(nullptr);
    EXPECT_EQ(Copy{UILanguage::ja}.text("装上的名字"), "装上的名字");
}

TEST_F(LookupTest, LocalizedAnswersChineseJapaneseAndEnglishWithoutTables)
{
    // localized takes ready ja and en texts from the caller, while zh fills the template from its
    // own arguments; none of these record a missing key.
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
    // For the other languages, with no template row, localized returns the caller's English and
    // records language:template text.
    for (UILanguage language : {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ko, UILanguage::es}) {
        EXPECT_EQ(Copy{language}.localized(source, "日本語", "English 1"), "English 1");
        EXPECT_TRUE(recorded(std::string(language.rawValue()) + ":" + source.templateText()));
    }
}

} // namespace
} // namespace pellowmar

namespace pellowmar {
namespace {

// A source, a language and the text the static Copy::text must give with the currently installed
// tables.
struct TextCase {
    const char* source;
    UILanguage language;
    const char* expected;
};

void expectTexts(const std::vector<TextCase>& cases)
{
    for (const auto& testCase : cases)
        EXPECT_EQ(Copy::text(testCase.source, testCase.language), testCase.expected) << testCase.source;
}

// The built-in interface and content tables answer with nothing installed, and zh still returns
// the source itself.
TEST_F(LookupTest, BuiltInTablesAnswerTheirGivenTranslations)
{
    expectTexts({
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
    });
}

TEST_F(LookupTest, ReviewedRowsSayWhatTheirSourceSays)
{
    // 行 is a row in Japanese as in this interface; in Taiwan a row is 列 and a
    // column 欄.
    expectTexts({
        {"红衣单车需要九个相同尺寸的正方形小组件，按格位排列成 3×3（第二行从右向左骑）。", UILanguage::ja,
            "「赤い自転車」には、同じサイズの正方形ウィジェットが9個必要です。枠の位置どおり3×3に並べてください（2行目は右から左へ走ります）。"},
        {"红衣单车需要九个相同尺寸的正方形小组件，按格位排列成 3×3（第二行从右向左骑）。", UILanguage::zhHant,
            "紅衣單車需要九個相同尺寸的正方形小工具，按格位排列成 3×3（第二列從右向左騎）。"},
        {"行 × 列 · 最多 9 个同尺寸小组件", UILanguage::zhHant, "列 × 欄 · 最多 9 個同尺寸小工具"},
        {"跨越风机", UILanguage::ko, "풍력 터빈 사이 뛰어넘기"},
        {"数据清理未完成，请重试。演出已暂停。", UILanguage::es,
            "No se pudo completar la limpieza de datos. Vuelva a intentarlo. Reproducción en pausa."},
        {"暂停演出", UILanguage::fr, "Mettre la lecture en pause"},
        {"无法访问本机钥匙串，请解锁后重试。", UILanguage::de,
            "Kein Zugriff auf den Schlüsselbund dieses Computers. Entsperren Sie ihn und versuchen Sie es erneut."},
    });

    // The ink ball the mint fox fights is not the performer Inkball.
    const char* fight = "沿圆顶跑入，屈膝闪杆、反击墨团并接住旗帜，带旗跑出右边缘；黑猫紧随。";
    // The line names a different ink ball, so no translation may contain the performer's
    // translated name. The interface row's text for that language must also equal what text
    // returns.
    for (UILanguage language : {UILanguage::fr, UILanguage::de, UILanguage::ja, UILanguage::ko, UILanguage::es}) {
        const std::string text = Copy::text(fight, language);
        EXPECT_EQ(text.find(Copy::text("墨团", language)), std::string::npos) << text;
        EXPECT_EQ(*Copy::uiTable().find(fight)->text(language), text) << "the interface row says the same";
    }
}

TEST_F(LookupTest, ContentTableRowWinsOverTheInterfaceRowAndIsFinal)
{
    // "全部" is an interface row with every language; the content row replaces it
    // whole, so a language the content row lacks is not taken from the interface.
    install({{"全部", UILanguage::de, "Sämtliche"}, {"全部", UILanguage::en, "Everything"}});
    EXPECT_EQ(Copy::text("全部", UILanguage::de), "Sämtliche");
    // The content row has no ja, so its en is used and ja:全部 is recorded even though the interface
    // row has ja.
    EXPECT_EQ(Copy::text("全部", UILanguage::ja), "Everything");
    EXPECT_TRUE(recorded("ja:全部"));
}

TEST_F(LookupTest, InstalledCopyReplacesABuiltInNameAndTheMergedTableKeepsTheRest)
{
    // Copying the built-in content table and replacing one entry keeps every other built-in name;
    // replace swaps the whole entry.
    auto merged = std::make_shared<TextTable>(Copy::contentTable());
    TextEntry inkball;
    inkball.set(UILanguage::en, "Ink Ball");
    inkball.set(UILanguage::ja, "インクボール");
    merged->replace("墨团", inkball);
    installContentCopy(merged);
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "インクボール");
    EXPECT_EQ(Copy::text("天上的鲸", UILanguage::ja), "空のクジラ");
    installContentCopy(nullptr);
    // Removing the install brings back the built-in name.
    EXPECT_EQ(Copy::text("墨团", UILanguage::ja), "すみだま");
}

TEST_F(LookupTest, TemplateTableTranslatesAndLocalisesArguments)
{
    // Template rows translate the frame, and each string argument is looked up as text as well, so
    // 墨团 becomes that language's name while the number stays as it is.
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

TEST_F(LookupTest, AnInstalledCopyRowForANumberIsShownAsWrittenAndKeepsTheNumbersWords)
{
    // A downloaded row that would multiply itself if it were filled again.
    std::string block = "{0, plural, other {";
    for (int i = 0; i < 200; ++i)
        block += "# ";
    block += "}}";
    // Rows keyed by digits spell out a count. The count helpers insert the row text as written, so
    // its 200 # signs are never expanded, while the number itself still picks the branch: 1 is
    // singular, 3 plural.
    install({{"3", UILanguage::fr, block.c_str()}, {"3", UILanguage::de, block.c_str()},
        {"3", UILanguage::es, block.c_str()}, {"1", UILanguage::fr, "un"}, {"1", UILanguage::de, "ein"},
        {"1", UILanguage::es, "un"}});
    const Copy fr {UILanguage::fr};
    const Copy de {UILanguage::de};
    const Copy es {UILanguage::es};
    struct Case {
        std::string actual;
        std::string expected;
    };
    const std::vector<Case> cases {
        {fr.performerCount(3), block + " personnages"},
        {de.performerCount(3), block + " Charaktere"},
        {es.performerCount(3), block + " personajes"},
        {fr.performerCount(1), "un personnage"},
        {de.performerCount(1), "ein Charakter"},
        {es.performerCount(1), "un personaje"},
        {es.slotsStillEmpty(1), "Falta un casilla por completar"},
        {fr.slotsStillEmpty(3), "Encore " + block + " cases à remplir"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.actual, testCase.expected);
}

TEST_F(LookupTest, TemplateRowWithoutTheLanguageFallsBackToEnglish)
{
    // The shipped template rows carry every language, so the row here is handed
    // in: it knows German only.
    TextTable templates;
    templates.set("{0} 场景", UILanguage::en, "Scenes: {0}");
    templates.set("{0} 场景", UILanguage::de, "Szenen: {0}");
    // The three TextTables pointers are the interface, template and content tables; nullptr keeps
    // the built-in one, so only the template table is replaced here.
    const TextTables tables{nullptr, &templates, nullptr};
    const Copy::Template scenes = Copy::Template().value(4).text(" 场景");

    // de has its own column, so no fallback happens and nothing is recorded for it.
    EXPECT_EQ((Copy{UILanguage::de, &tables}.localized(scenes, "4 シーン", "4 scenes")), "Szenen: 4");
    for (UILanguage language : {UILanguage::zhHant, UILanguage::fr, UILanguage::ko, UILanguage::es}) {
        // The caller's English, not the row's "en" column.
        EXPECT_EQ((Copy{language, &tables}.localized(scenes, "4 シーン", "4 scenes")), "4 scenes");
        EXPECT_TRUE(recorded(std::string(language.rawValue()) + ":{0} 场景"));
    }
    EXPECT_FALSE(recorded("de:{0} 场景"));
}

TEST_F(LookupTest, HandedInTablesReplaceOnlyTheTablesTheyName)
{
    TextTable content;
    content.set("只在交来的内容表里", UILanguage::fr, "Seulement ici");
    const TextTables tables{nullptr, nullptr, &content};
    const Copy fr{UILanguage::fr, &tables};
    EXPECT_EQ(fr.text("只在交来的内容表里"), "Seulement ici");
    // The static Copy::text still reads the installed tables, so a handed-in table affects only a
    // Copy built with it.
    EXPECT_EQ(Copy::text("只在交来的内容表里", UILanguage::fr), "只在交来的内容表里");
    // The interface and template tables are still the built-in ones.
    EXPECT_EQ(fr.text("全部"), "Tous");
    // fillSlot(2) reads case 3, so the slot number shown is one more than the index given.
    EXPECT_EQ(fr.fillSlot(2), "Choisir une scène pour la case 3");
}

} // namespace
} // namespace pellowmar
