// Holds every text to the glossary (text/GLOSSARY.md): no banned variant of a
// term in any row or composed text, the fixed texts as written, the formal
// Korean statements, French typography, and names with an article composed
// without broken grammar.
#include "base/file.h"
#include "text/builtin-text-tables.h"
#include "text/copy.h"
#include "text/text-table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace pellowmar {
namespace {

// One row of the "Banned variants" table. A trailing "*" on `banned` lets it match the start of a
// longer word, and `instead` is the form to write in its place.
struct BannedVariant {
    std::string language;
    std::vector<std::string> scope; // terms the source must hold; "!term" must be absent
    std::string banned;
    std::string instead;
};

// A text fixed word for word, in one table and language.
struct FixedText {
    // Either "interface", "templates" or "content", mapped to a built-in table in the fixed-text
    // test.
    std::string table;
    std::string language;
    std::string source;
    std::string text;
};

std::string trimmed(std::string text)
{
    const auto start = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    // Text that is empty or all spaces gives an empty string. Only spaces are trimmed, not tabs.
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// The body rows of the four-column table under the glossary's heading.
std::vector<std::vector<std::string>> glossaryTable(std::string_view heading)
{
    std::istringstream glossary(readFile(PELLOWMAR_GLOSSARY));
    std::vector<std::vector<std::string>> rows;
    bool inTable = false;
    for (std::string line; std::getline(glossary, line);) {
        if (line.starts_with("## ")) {
            inTable = line.substr(3) == heading;
            continue;
        }
        if (!inTable || !line.starts_with("|"))
            continue;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(trimmed(cell));
        // Keeps only four-cell rows. Header rows are recognised by their first cell, "language" or
        // "table", and the rule row by a leading "-".
        if (cells.size() != 4 || cells[0] == "language" || cells[0] == "table" || cells[0].starts_with("-"))
            continue;
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<FixedText> fixedTexts()
{
    std::vector<FixedText> texts;
    for (auto& cells : glossaryTable("Fixed texts")) {
        // The text is quoted: a separator's trailing space is part of it.
        const std::string& quoted = cells[3];
        // A cell without its quotes is reported as a failure, but the test goes on.
        EXPECT_TRUE(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"') << quoted;
        // The columns are table, language, source and the quoted text, with the quotes stripped
        // off.
        texts.push_back({cells[0], cells[1], cells[2], quoted.substr(1, quoted.size() - 2)});
    }
    return texts;
}

std::vector<std::string> scopeTerms(const std::string& cell)
{
    std::vector<std::string> terms;
    std::istringstream scope(cell);
    // Splits on whitespace. An empty cell gives an empty scope, which inScope accepts for every
    // source.
    for (std::string term; scope >> term;)
        terms.push_back(term);
    return terms;
}

// The rows of the glossary's "Banned variants" table.
std::vector<BannedVariant> bannedVariants()
{
    std::vector<BannedVariant> variants;
    for (auto& cells : glossaryTable("Banned variants"))
        variants.push_back({cells[0], scopeTerms(cells[1]), cells[2], cells[3]});
    return variants;
}

// A term that every row of its scope must hold.
struct RequiredTerm {
    std::string language;
    std::vector<std::string> scope;
    std::string term;
};

// The rows of the glossary's "Required terms" table.
std::vector<RequiredTerm> requiredTerms()
{
    std::vector<RequiredTerm> terms;
    for (auto& cells : glossaryTable("Required terms"))
        terms.push_back({cells[0], scopeTerms(cells[1]), cells[2]});
    return terms;
}

// Every plain term must occur in the source, and every "!term" must not occur. For example, the
// scope {"格子", "!墨团"} holds for "格子 1" but not for "格子 墨团".
bool inScope(const std::vector<std::string>& scope, std::string_view source)
{
    for (const std::string& term : scope) {
        const bool absent = term.starts_with('!');
        const bool found = source.find(absent ? std::string_view(term).substr(1) : std::string_view(term))
            != std::string_view::npos;
        // One comparison catches both failures: a required term not found (false == false) and a
        // "!" term found (true == true).
        if (found == absent)
            return false;
    }
    return true;
}

bool inScope(const BannedVariant& variant, std::string_view source)
{
    return inScope(variant.scope, source);
}

// With `before` set, this looks at the character that ends just before `at`; otherwise it looks at
// the character that starts at `at`. An end of text on either side counts as no letter.
bool isLatinLetterAt(std::string_view text, std::size_t at, bool before)
{
    // ASCII letters, and the two-byte letters of Latin-1 and Latin Extended-A.
    auto ascii = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (before) {
        if (at == 0)
            return false;
        if (ascii(text[at - 1]))
            return true;
        // A two-byte letter that ends right before `at` has its lead byte two bytes back.
        return at >= 2 && (text[at - 2] == '\xC3' || text[at - 2] == '\xC4' || text[at - 2] == '\xC5');
    }
    if (at >= text.size())
        return false;
    // Only the lead byte is checked here, because `at` is where the next character begins.
    return ascii(text[at]) || text[at] == '\xC3' || text[at] == '\xC4' || text[at] == '\xC5';
}

// Whether `text` holds the variant: a Latin-script variant as a whole word
// (or the start of one, with a trailing "*"), its first letter in either case.
bool holds(std::string_view text, std::string_view variant)
{
    const bool prefix = variant.ends_with('*');
    if (prefix)
        variant.remove_suffix(1);
    // Only a variant that starts with a Latin letter gets word-boundary checks. Any other variant,
    // such as ログアウト, matches anywhere as a substring.
    const bool latin = isLatinLetterAt(variant, 0, false);
    std::vector<std::string> forms {std::string(variant)};
    // Only a lowercase ASCII first letter gets a capitalised second form, so "du" also matches "Du
    // bist". An uppercase variant is never lowercased.
    if (variant[0] >= 'a' && variant[0] <= 'z')
        forms.push_back(static_cast<char>(variant[0] - 'a' + 'A') + std::string(variant.substr(1)));
    for (const std::string& form : forms) {
        // Every occurrence is tried. In "durch das Fenster", "du" is found at 0, but it is
        // followed by 'r', so the search moves on and finds nothing further.
        for (std::size_t at = text.find(form); at != std::string_view::npos; at = text.find(form, at + 1)) {
            if (!latin)
                return true;
            // A prefix variant needs a word boundary only before it, so "Aktualisierung*" matches
            // inside "Aktualisierungsdienst".
            if (!isLatinLetterAt(text, at, true) && (prefix || !isLatinLetterAt(text, at + form.size(), false)))
                return true;
        }
    }
    return false;
}

// Whether `text` holds the banned variant, not counting the word to write
// instead where that word holds the variant itself (一時停止中 holds 停止中).
bool holdsBanned(std::string_view text, const BannedVariant& variant)
{
    std::string_view bare = variant.banned;
    if (bare.ends_with('*'))
        bare.remove_suffix(1);
    // When `instead` does not contain the bare variant, the text is searched as it is, so "puedes"
    // is still caught when "puede" is the form to write.
    if (variant.instead.find(bare) == std::string::npos)
        return holds(text, variant.banned);
    std::string rest(text);
    for (std::size_t at = rest.find(variant.instead); at != std::string::npos; at = rest.find(variant.instead, at + 1))
        rest.replace(at, variant.instead.size(), "|");
    return holds(rest, variant.banned);
}

// What breaks the French rules of text/GLOSSARY.md in `text`, or nothing.
std::string frenchTypographyFault(std::string_view text)
{
    // U+202F is three bytes in UTF-8, so narrowBefore compares the three bytes that end right
    // before `at`.
    constexpr std::string_view narrow = "\u202f";
    auto narrowBefore = [&](std::size_t at) { return at >= 3 && text.substr(at - 3, 3) == narrow; };
    // Any straight apostrophe fails the text before the other checks run.
    if (text.find('\'') != std::string_view::npos)
        return "a straight apostrophe";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if ((c == ';' || c == '?' || c == '!') && at > 0) {
            const char previous = text[at - 1];
            // In a run of marks such as "?!", only the first mark needs the space; each mark after
            // it follows another mark directly.
            if (previous == ';' || previous == '?' || previous == '!')
                continue;
            if (!narrowBefore(at))
                return std::string("no narrow no-break space before ") + c;
        }
        // A colon needs the space only when it ends the text or is followed by a space, so "12:30"
        // passes. A colon with nothing but spaces before it is also passed.
        if (c == ':' && at > 0 && (at + 1 == text.size() || text[at + 1] == ' ') && !narrowBefore(at)
            && text.substr(0, at).find_first_not_of(" ") != std::string_view::npos)
            return "no narrow no-break space before :";
    }
    for (std::size_t at = text.find("«"); at != std::string_view::npos; at = text.find("«", at + 1)) {
        // The three bytes right after each « must be the narrow space.
        if (text.substr(at + std::string_view("«").size(), 3) != narrow)
            return "no narrow no-break space after «";
    }
    for (std::size_t at = text.find("»"); at != std::string_view::npos; at = text.find("»", at + 1)) {
        if (!narrowBefore(at))
            return "no narrow no-break space before »";
    }
    // An empty string means the text has no fault.
    return {};
}

// The three built-in tables that every row check walks through.
const BuiltinTextTable allTables[] = {BuiltinTextTable::interface, BuiltinTextTable::templates, BuiltinTextTable::content};

TEST(GlossaryTest, TheBannedVariantTableIsReadWhole)
{
    const auto variants = bannedVariants();
    // A renamed heading or a changed column count would read few or no rows, so a minimum row
    // count guards the parse.
    ASSERT_GE(variants.size(), 20u);
    for (const BannedVariant& variant : variants) {
        // The language code must be one that fromRawValue accepts, and both the banned form and
        // its replacement must be non-empty.
        EXPECT_TRUE(UILanguage::fromRawValue(variant.language)) << variant.language;
        EXPECT_FALSE(variant.banned.empty());
        EXPECT_FALSE(variant.instead.empty()) << variant.banned;
    }
}

TEST(GlossaryTest, VariantsMatchWholeWordsInEitherCase)
{
    EXPECT_TRUE(holds("Melde dich an", "dich"));
    EXPECT_TRUE(holds("Du bist", "du"));
    EXPECT_FALSE(holds("durch das Fenster", "du"));
    EXPECT_TRUE(holds("Aktualisierungsdienst", "Aktualisierung*"));
    EXPECT_FALSE(holds("Aktualisierungsdienst", "Aktualisierung"));
    EXPECT_FALSE(holds("tú", "tu"));
    EXPECT_TRUE(holds("ログアウトしました", "ログアウト"));
    EXPECT_FALSE(holds("サインアウトしました", "ログアウト"));
    // The word to write instead may hold the variant; it is no variant there.
    const BannedVariant stopped {"ja", {}, "停止中", "一時停止中"};
    EXPECT_FALSE(holdsBanned("再生は一時停止中です", stopped));
    EXPECT_TRUE(holdsBanned("再生は停止中です", stopped));
    EXPECT_TRUE(holdsBanned("一時停止中、停止中", stopped));
    const BannedVariant formal {"es", {}, "puedes", "puede"};
    EXPECT_TRUE(holdsBanned("puedes", formal));
}

// The informal (해요체) ending that closes a Korean statement in `text`, or
// nothing: a sentence that ends in 요, unless it is a request (…세요), a
// question (…요?) or a noun that ends so (필요, 중요, 주요).
std::string koreanInformalEnding(std::string_view text)
{
    constexpr std::string_view yo = "요";
    // Used only for its byte length, which is 3.
    constexpr std::string_view syllable = "가"; // every Hangul syllable is three bytes
    // A 요 ends a statement when it closes the text or is followed by one of these closers. "?" and
    // a space are not closers, so "지울까요?" and "우키요 파도" pass.
    const auto endsSentence = [&](std::size_t at) {
        if (at >= text.size())
            return true;
        static constexpr std::string_view closers[] {".", "!", ",", ")", "]", "}", "\n", "\u300d", "\u2019", "\u201d"};
        for (std::string_view closer : closers)
            if (text.substr(at).starts_with(closer))
                return true;
        return false;
    };
    for (std::size_t at = text.find(yo); at != std::string_view::npos; at = text.find(yo, at + 1)) {
        // A 요 at the very start has no syllable before it to form a word, so it is skipped.
        if (!endsSentence(at + yo.size()) || at < syllable.size())
            continue;
        // The word is the syllable before 요 plus 요: "돌아올게요" gives "게요".
        const std::string_view word = text.substr(at - syllable.size(), syllable.size() + yo.size());
        if (word == "세요" || word == "필요" || word == "중요" || word == "주요")
            continue;
        return std::string(word);
    }
    return {};
}

TEST(GlossaryTest, KoreanStatementsEndFormally)
{
    struct Case {
        const char* text;
        const char* ending;
    };
    // The first six cases are each reported by their last two syllables; the rest must give an
    // empty string.
    const Case cases[] {
        {"배치가 끝나면 돌아올게요", "게요"},
        {"고양이의 햇살 속으로 달려가요", "가요"},
        {"들판까지 데려다줘요. 그리고", "줘요"},
        {"머리 위로 뛰어올라요.", "라요"},
        {"함께 떠나요", "나요"},
        {"준비됐어요!", "어요"},
        {"배치가 끝나면 돌아오겠습니다", ""},
        {"다시 시도하세요.", ""},
        {"위젯이나 캐릭터를 찾을 수 없나요?", ""},
        {"애니메이션을 지울까요?", ""},
        {"앱 업데이트 필요", ""},
        {"우키요 파도", ""},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(koreanInformalEnding(testCase.text), testCase.ending) << testCase.text;
    for (BuiltinTextTable table : allTables) {
        // Every Korean row of all three built-in tables must end formally.
        for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(table, UILanguage::ko)))
            EXPECT_EQ(koreanInformalEnding(text), "") << source << " -> " << text;
    }
}

TEST(GlossaryTest, FixedTextsStandAsWrittenAndNoVariantBansThem)
{
    const auto variants = bannedVariants();
    const std::map<std::string, BuiltinTextTable> tables {
        {"interface", BuiltinTextTable::interface}, {"templates", BuiltinTextTable::templates}, {"content", BuiltinTextTable::content}};
    const auto fixed = fixedTexts();
    ASSERT_FALSE(fixed.empty());
    for (const FixedText& text : fixed) {
        SCOPED_TRACE(text.table + " " + text.language + ": " + text.source);
        const auto table = tables.find(text.table);
        const auto language = UILanguage::fromRawValue(text.language);
        ASSERT_TRUE(table != tables.end() && language);
        // Rows are (source, text) pairs, and the fixed text's row is found by its source key.
        const auto rows = parseTextTableFile(builtinTextTableFile(table->second, *language));
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == text.source; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->second, text.text);
        for (const BannedVariant& variant : variants) {
            // A variant applies when its language matches and the fixed text's source is in its
            // scope. The glossary's own fixed texts must not trip its bans.
            if (variant.language == text.language && inScope(variant, text.source)) {
                EXPECT_FALSE(holdsBanned(text.text, variant)) << variant.banned;
            }
        }
    }
}

TEST(GlossaryTest, NoRowUsesABannedVariant)
{
    const auto variants = bannedVariants();
    for (BuiltinTextTable table : allTables) {
        const auto sources = parseTextTableFile(builtinTextTableFile(table, UILanguage::en));
        for (UILanguage language : UILanguage::allCases()) {
            for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(table, language))) {
                for (const BannedVariant& variant : variants) {
                    // The scope is checked against the row's source key, and the ban is checked
                    // against the translated text.
                    if (variant.language == language.rawValue() && inScope(variant, source)) {
                        EXPECT_FALSE(holdsBanned(text, variant))
                            << language.rawValue() << ": \"" << variant.banned << "\" (write \"" << variant.instead
                            << "\") in " << source << " -> " << text;
                    }
                }
            }
        }
    }
}

TEST(GlossaryTest, RowsInTheScopeOfARequiredTermHoldIt)
{
    const auto terms = requiredTerms();
    ASSERT_GE(terms.size(), 10u);
    for (const RequiredTerm& required : terms) {
        SCOPED_TRACE(required.language + ": " + required.term);
        const auto language = UILanguage::fromRawValue(required.language);
        ASSERT_TRUE(language);
        std::size_t checked = 0;
        for (BuiltinTextTable table : allTables) {
            for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(table, *language))) {
                // The scope is matched against the source key; the required term is then looked
                // for in the translated text.
                if (!inScope(required.scope, source))
                    continue;
                ++checked;
                EXPECT_NE(text.find(required.term), std::string::npos) << source << " -> " << text;
            }
        }
        // A scope that no row falls in guards nothing.
        EXPECT_GT(checked, 0u);
    }
}

TEST(GlossaryTest, FrenchRowsFollowFrenchTypography)
{
    // The first case fails because of the ";". The third passes: "12:30" has no space after its
    // colon, and the "!" follows "?" directly.
    EXPECT_EQ(frenchTypographyFault("Code d\u2019erreur\u202f: {0} ; ok"), "no narrow no-break space before ;");
    EXPECT_EQ(frenchTypographyFault("l'app"), "a straight apostrophe");
    EXPECT_EQ(frenchTypographyFault("«\u202fOui\u202f» à 12:30\u202f?!"), "");
    for (BuiltinTextTable table : allTables) {
        for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(table, UILanguage::fr)))
            EXPECT_EQ(frenchTypographyFault(text), "") << source << " -> " << text;
    }
}

// Every composed text, with values that reach its singular and its plural.
using Compose = std::function<std::string(const Copy&)>;
const std::vector<Compose>& composedTexts()
{
    // Built once on first call and shared by the tests that iterate over it by index.
    static const std::vector<Compose> texts {
        [](const Copy& c) { return c.chooseLayout(2, 3); },
        [](const Copy& c) { return c.customLayout(1, 2); },
        [](const Copy& c) { return c.placementDiagram(3, 3); },
        [](const Copy& c) { return c.equalSizeGrid(2, 2); },
        [](const Copy& c) { return c.irregularHint(3, 2); },
        [](const Copy& c) { return c.layoutMismatchHint(2, 3, 3, 2); },
        [](const Copy& c) { return c.choosePerformer("冥骑"); },
        [](const Copy& c) { return c.useScene("世界边缘"); },
        [](const Copy& c) { return c.changeSlot(2, "世界边缘"); },
        [](const Copy& c) { return c.fillSlot(4); },
        [](const Copy& c) { return c.clearAnimationsMenuItem("冥骑"); },
        [](const Copy& c) { return c.clearAnimationsTitle("冥骑"); },
        [](const Copy& c) { return c.clearAnimationsMessage("冥骑"); },
        [](const Copy& c) { return c.downloadedOfTotal(1, 3); },
        [](const Copy& c) { return c.findAppInList("pellowmar"); },
        [](const Copy& c) { return c.appNotInList("pellowmar"); },
        [](const Copy& c) { return c.dragAppIntoList("pellowmar"); },
        [](const Copy& c) { return c.extraWidgetsHint(1, 3); },
        [](const Copy& c) { return c.fewerWidgetsHint(4, 1); },
        [](const Copy& c) { return c.missingWidgetsHint({0, 2}); },
        [](const Copy& c) { return c.duplicateNumbersHint({1}); },
        [](const Copy& c) { return c.notReadHint({1, 2}); },
        [](const Copy& c) { return c.contentHint({0}); },
        [](const Copy& c) { return c.displaysHint(2); },
        [](const Copy& c) { return c.recognitionHint("E7"); },
        [](const Copy& c) { return c.updateBlockedByForeignEntries("/home/u/.local/opt/pellowmar", {"notes.txt"}, false); },
        [](const Copy& c) {
            return c.updateBlockedByForeignEntries("/home/u/.local/opt/pellowmar", {"a", "b/", "c", "d"}, true);
        },
    };
    static const std::vector<Compose> all = [] {
        std::vector<Compose> with = texts;
        // For each count, every count-taking composer gets a zero, a one and two plural values.
        for (int count : {0, 1, 2, 5}) {
            with.push_back([count](const Copy& c) { return c.performerCount(count); });
            with.push_back([count](const Copy& c) { return c.downloadedCount(count); });
            with.push_back([count](const Copy& c) { return c.slotsStillEmpty(count); });
            with.push_back([count](const Copy& c) { return c.placeLittleWorlds(count); });
            with.push_back([count](const Copy& c) { return c.addWidgets(count); });
            // The second argument holds the number kept at 2 while the count to remove varies.
            with.push_back([count](const Copy& c) { return c.removeExtraWidgets(count, 2); });
            with.push_back([count](const Copy& c) { return c.addNumberedWidgets(count); });
            with.push_back([count](const Copy& c) { return c.revealWidgets(count); });
            with.push_back([count](const Copy& c) { return c.widgetsMissing(count); });
            with.push_back([count](const Copy& c) { return c.widgetsUpdating(count); });
            with.push_back([count](const Copy& c) { return c.unnumberedHint(count); });
        }
        return with;
    }();
    return all;
}

TEST(GlossaryTest, ComposedTextsUseNoBannedVariantHoldTheRequiredTermsAndLeaveNoSyntax)
{
    const auto variants = bannedVariants();
    const auto required = requiredTerms();
    for (std::size_t i = 0; i < composedTexts().size(); ++i) {
        const Compose& compose = composedTexts()[i];
        // The Chinese form is the filled source: it holds the terms a scope asks for.
        const std::string source = compose(Copy {UILanguage::zh});
        for (UILanguage language : UILanguage::allCases()) {
            const std::string text = compose(Copy {language});
            SCOPED_TRACE(std::string(language.rawValue()) + " #" + std::to_string(i) + ": " + text);
            // Any leftover plural syntax, "#" or numbered placeholder such as {0} means a template
            // was not fully filled.
            EXPECT_EQ(text.find("plural,"), std::string::npos);
            EXPECT_EQ(text.find('#'), std::string::npos);
            EXPECT_EQ(std::regex_search(text, std::regex(R"(\{\d+\})")), false);
            for (const BannedVariant& variant : variants) {
                if (variant.language == language.rawValue() && inScope(variant, source)) {
                    EXPECT_FALSE(holdsBanned(text, variant)) << variant.banned;
                }
            }
            for (const RequiredTerm& term : required) {
                if (term.language == language.rawValue() && inScope(term.scope, source)) {
                    EXPECT_NE(text.find(term.term), std::string::npos) << term.term;
                }
            }
            // French and Korean composed texts must also pass the typography and formal-ending
            // checks used on the rows.
            if (language == UILanguage::fr) {
                EXPECT_EQ(frenchTypographyFault(text), "");
            }
            if (language == UILanguage::ko) {
                EXPECT_EQ(koreanInformalEnding(text), "");
            }
        }
    }
}

TEST(GlossaryTest, FixedJapaneseComposedTextsStandAsWritten)
{
    // Their words differ from some terms (配置, 設定, 出演): they are fixed, so
    // no banned variant may match them either.
    struct Case {
        Compose compose;
        const char* japanese;
    };
    // Numbers show one-based with two digits: addNumberedWidgets(1) gives 「01」, and
    // notReadHint({1, 2}) gives 02・03. extraWidgetsHint(4, 6) asks to remove 6 − 4 = 2.
    const std::vector<Case> cases {
        {[](const Copy& c) { return c.customLayout(1, 2); }, "1行 × 2列のカスタム配置"},
        {[](const Copy& c) { return c.layoutMismatchHint(2, 3, 3, 2); },
            "現在の設定：2 × 3。デスクトップ：3 × 2。設定どおりに配置するか、編集に戻って配置を変更し適用してください。"},
        {[](const Copy& c) { return c.choosePerformer("墨团"); }, "出演「すみだま」を選ぶ"},
        {[](const Copy& c) { return c.addNumberedWidgets(1); }, "「01」（どの番号でも可）を追加し、"},
        {[](const Copy& c) { return c.extraWidgetsHint(4, 6); },
            "この配置には4個必要ですが、6個あります。2個削除するか（番号は重複しなければ自由）、先にアプリで配置を選び直してください。"},
        {[](const Copy& c) { return c.fewerWidgetsHint(6, 4); },
            "この配置には6個必要ですが、4個しかありません。番号が重複しないウィジェットをあと2個追加してください。"},
        {[](const Copy& c) { return c.notReadHint({1, 2}); }, "枠02・03はまだ今回の内容を読み込んでいません。"},
        {[](const Copy& c) { return c.contentHint({0}); }, "番号01のシーン画像をまだ確認できません。設定は保存済みです。更新後に再試行してください。"},
        {[](const Copy& c) { return c.addWidgets(5); }, "今ある配置の隣にペロウマーを5個追加します。"},
    };
    const auto variants = bannedVariants();
    for (const Case& testCase : cases) {
        const std::string text = testCase.compose(Copy {UILanguage::ja});
        EXPECT_EQ(text, testCase.japanese);
        // As before, a variant's scope is decided on the Chinese composition.
        const std::string source = testCase.compose(Copy {UILanguage::zh});
        for (const BannedVariant& variant : variants) {
            if (variant.language == "ja" && inScope(variant, source)) {
                EXPECT_FALSE(holdsBanned(text, variant)) << variant.banned << " in " << text;
            }
        }
    }
}

TEST(GlossaryTest, CountsOfOneAreSingularInEnglishGermanFrenchAndSpanish)
{
    struct Case {
        UILanguage language;
        std::function<std::string(const Copy&)> compose;
        const char* expected;
    };
    // The counts are derived as in fewerWidgetsHint(4, 1): 4 needed − 1 present = 3 to add. Zero
    // takes the singular in French ("0 personnage") but the plural in English and Spanish.
    const std::vector<Case> cases {
        {UILanguage::en, [](const Copy& c) { return c.fewerWidgetsHint(4, 1); },
            "This layout needs 4 widgets; 1 is on the desktop. Add 3 more with numbers not already used."},
        {UILanguage::en, [](const Copy& c) { return c.fewerWidgetsHint(1, 0); },
            "This layout needs 1 widget; 0 are on the desktop. Add 1 more with a number not already used."},
        {UILanguage::en, [](const Copy& c) { return c.extraWidgetsHint(1, 2); },
            "This layout needs 1 widget; 2 are on the desktop. Remove 1 (any numbers, no duplicates) or choose a new "
            "layout in the app first."},
        {UILanguage::en, [](const Copy& c) { return c.displaysHint(1); },
            "The widgets are spread over 1 display. Move the whole set onto one display."},
        {UILanguage::en, [](const Copy& c) { return c.widgetsMissing(1); }, "One widget is still missing"},
        {UILanguage::en, [](const Copy& c) { return c.widgetsUpdating(2); }, "2 widgets are still updating"},
        {UILanguage::en, [](const Copy& c) { return c.performerCount(1); }, "1 performer"},
        {UILanguage::en, [](const Copy& c) { return c.performerCount(0); }, "0 performers"},
        {UILanguage::en, [](const Copy& c) { return c.slotsStillEmpty(1); }, "1 slot still empty"},
        {UILanguage::en, [](const Copy& c) { return c.placeLittleWorlds(1); }, "Place your little world"},
        {UILanguage::en, [](const Copy& c) { return c.addWidgets(1); },
            "Add 1 pellowmar widget beside your existing set."},
        {UILanguage::en, [](const Copy& c) { return c.removeExtraWidgets(1, 1); }, "Remove 1 extra widget, leaving 1."},
        {UILanguage::en, [](const Copy& c) { return c.revealWidgets(1); },
            "Reveal the widget to continue after detection."},
        {UILanguage::en, [](const Copy& c) { return c.chooseLayout(1, 2); }, "Choose 1 row × 2 columns"},
        {UILanguage::de, [](const Copy& c) { return c.addWidgets(1); },
            "Fügen Sie neben den vorhandenen ein weiteres pellowmar-Widget hinzu."},
        {UILanguage::de, [](const Copy& c) { return c.addWidgets(3); },
            "Fügen Sie neben den vorhandenen 3 weitere pellowmar-Widgets hinzu."},
        {UILanguage::fr, [](const Copy& c) { return c.removeExtraWidgets(1, 4); },
            "Retirez 1 widget en trop et gardez-en 4."},
        {UILanguage::fr, [](const Copy& c) { return c.removeExtraWidgets(2, 4); },
            "Retirez 2 widgets en trop et gardez-en 4."},
        {UILanguage::es, [](const Copy& c) { return c.performerCount(1); }, "1 personaje"},
        {UILanguage::es, [](const Copy& c) { return c.performerCount(0); }, "0 personajes"},
        {UILanguage::fr, [](const Copy& c) { return c.performerCount(0); }, "0 personnage"},
        {UILanguage::de, [](const Copy& c) { return c.fewerWidgetsHint(1, 0); },
            "Diese Anordnung braucht 1 Widget, auf dem Desktop sind 0. Fügen Sie ein weiteres mit einer noch nicht "
            "verwendeten Nummer hinzu."},
        {UILanguage::fr, [](const Copy& c) { return c.fewerWidgetsHint(1, 0); },
            "Cette disposition demande 1 widget\u202f; le bureau en compte 0. Ajoutez-en encore 1, avec un numéro pas "
            "encore utilisé."},
        {UILanguage::es, [](const Copy& c) { return c.fewerWidgetsHint(1, 0); },
            "Esta disposición necesita 1 widget; en el escritorio hay 0. Añada 1 más con un número que aún no se use."},
        {UILanguage::es, [](const Copy& c) { return c.fewerWidgetsHint(5, 2); },
            "Esta disposición necesita 5 widgets; en el escritorio hay 2. Añada 3 más con números que aún no se usen."},
        {UILanguage::es, [](const Copy& c) { return c.slotsStillEmpty(1); }, "Falta 1 casilla por completar"},
        {UILanguage::es, [](const Copy& c) { return c.slotsStillEmpty(2); }, "Faltan 2 casillas por completar"},
    };
    // The failure message names the language of the case that failed.
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.compose(Copy {testCase.language}), testCase.expected) << testCase.language.rawValue();
}

// Every name of the content table, in the language: the names that begin with
// an article are the ones that matter.
std::vector<std::string> contentSources()
{
    std::vector<std::string> sources;
    for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(BuiltinTextTable::content, UILanguage::en)))
        if (source.size() <= 30) // names and titles, not descriptions
            sources.push_back(source);
    return sources;
}

TEST(GlossaryTest, NamesWithAnArticleNeverFollowAPrepositionUnchanged)
{
    // A preposition straight before a capitalised article: « de Le », "von
    // Der", "de El".
    const std::regex broken(R"((^| |\u00a0)(de|à|a|par|pour|sur|avec|von|zu|mit|für|bei|aus|en|con|por|para) )"
                            R"((Le|La|Les|L’|Der|Die|Das|Den|Dem|El|Los|Las) )");
    const std::vector<std::function<std::string(const Copy&, const std::string&)>> withName {
        [](const Copy& c, const std::string& name) { return c.choosePerformer(name); },
        [](const Copy& c, const std::string& name) { return c.useScene(name); },
        [](const Copy& c, const std::string& name) { return c.changeSlot(0, name); },
        [](const Copy& c, const std::string& name) { return c.clearAnimationsMenuItem(name); },
        [](const Copy& c, const std::string& name) { return c.clearAnimationsTitle(name); },
        [](const Copy& c, const std::string& name) { return c.clearAnimationsMessage(name); },
    };
    std::size_t articled = 0;
    for (const std::string& name : contentSources()) {
        // Only German, French and Spanish are checked for this.
        for (UILanguage language : {UILanguage::de, UILanguage::fr, UILanguage::es}) {
            const Copy copy {language};
            const std::string shown = copy.text(name);
            // Counts the names that are shown with a leading capitalised article, to prove that
            // the check ran on such names.
            if (std::regex_search(shown, std::regex("^(Le|La|Les|L’|Der|Die|Das|El|Los|Las) ")))
                ++articled;
            for (const auto& compose : withName) {
                const std::string text = compose(copy, name);
                EXPECT_FALSE(std::regex_search(text, broken)) << language.rawValue() << ": " << text;
            }
        }
    }
    // The content table has such names in all three languages ("Le cavalier de
    // Hel", "Der Hel-Reiter", "El jinete de Hel"): the check is not empty.
    EXPECT_GT(articled, 30u);
    // French contracts "de" + "le" to "du", Spanish contracts it to "del", and German quotes the
    // name after a noun in „“, so its article stays as written.
    EXPECT_EQ(Copy {UILanguage::fr}.clearAnimationsMenuItem("冥骑"), "Effacer les animations du cavalier de Hel…");
    EXPECT_EQ(Copy {UILanguage::es}.clearAnimationsTitle("冥骑"), "¿Borrar las animaciones del jinete de Hel?");
    EXPECT_EQ(Copy {UILanguage::de}.clearAnimationsMenuItem("冥骑"), "Animationen des Charakters „Der Hel-Reiter“ löschen…");
}

} // namespace
} // namespace pellowmar
