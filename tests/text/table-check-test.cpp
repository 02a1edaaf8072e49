// Checks the compiled-in text tables as data: shape, order, placeholders, the
// product name, and (once translated) that every language a lookup can ask for
// is present.
#include "base/json.h"
#include "text/builtin-text-tables.h"
#include "text/copy.h"
#include "text/text-table.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace pellowmar {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

struct TableCase {
    BuiltinTextTable table;
    const char* name;
    std::size_t rowCount;
    // The languages every row must carry besides English. Copy::text asks the
    // interface and content tables in every language but Chinese. Copy::localized
    // answers Japanese from its caller, but the template table still carries it
    // so that the table reads complete in every language it ships.
    std::vector<UILanguage> lookedUp;
};

const std::vector<TableCase>& tableCases()
{
    static const std::vector<TableCase> cases{
        // The given rows, and those added for texts this build shows besides
        // them: 631 + 9 geometry refusals + 9 widget descriptions + 3 failures
        // of the widget host + 4 of the updater + the performer picker's
        // confirm + 2 refusals to start + 5 of the account page (its notes and
        // the keyring failure) + the failed relaunch + 16 Linux wordings of
        // the flow, settings and help views + the Linux wordings of the login
        // item's hint and of what clearing the data keeps; 52 + the window system's failure + the Linux wordings
        // of the duplicate and unnumbered widget hints; + 14 texts of the widget
        // host's gallery, menu and editor and 3 Linux wordings of the placement
        // and help pages that name the gallery, in place of 3 that named the
        // host's command line; + the wind-down's refusal while local data is
        // cleared; + the updater's refusal of a folder that is not its install; + 4 of a start while the app runs; + the keyring failure when no keyring service runs; + the 5 kinds of failure of the system and of parsers, and "expanded" and "collapsed"; + the note for a desktop without a tray, the desktop entry's comment, the passkeys heading and the product name of the settings sidebar, less the login-item hint that named a fixed folder (now a template);
        // + 2 causes of a failed content transfer (too slow, redirected elsewhere).
        // + the widget host's refusal beyond its widget limit.
        // + the first placement's instruction that opens the widget gallery.
        // + 5 causes of a failed content transfer on the network (refused,
        // server not found, interrupted, no secure connection, any other).
        // + the status line of a stage the desktop could not show.
        {BuiltinTextTable::interface, "interface", 725,
            {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ja, UILanguage::ko, UILanguage::es}},
        // 55 + the two of the question about a downloaded update + the two
        // login-item hints that name the autostart folder + the two that give
        // a failure its cause + the update refused by what its install folder
        // holds, with its quoted names and the list that goes on; + the widget
        // host's change refused because its file would grow too large, with
        // and without the widgets it does not show.
        {BuiltinTextTable::templates, "templates", 66,
            {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ja, UILanguage::ko, UILanguage::es}},
        {BuiltinTextTable::content, "content", 196,
            {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ja, UILanguage::ko, UILanguage::es}},
    };
    return cases;
}

void PrintTo(const TableCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

Rows rowsOf(BuiltinTextTable table, UILanguage language)
{
    return parseTextTableFile(builtinTextTableFile(table, language));
}

// The placeholders a text uses, as "{N}": a plain one, or the count that
// chooses the branch of a plural block ("{N, plural, ...}").
std::set<std::string> placeholders(const std::string& text)
{
    static const std::regex placeholder(R"(\{(\d+)(\}|, *plural *,))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert("{" + (*it)[1].str() + "}");
    return found;
}

std::string lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

constexpr const char* productName = "pellowmar";
constexpr const char* japaneseProductName = "ペロウマー";

TEST(TextTableFileTest, RefusesAnythingButOneFlatObjectOfUniqueStrings)
{
    EXPECT_EQ(parseTextTableFile("{\n\"一\": \"one\",\n\"二\": \"two\"\n}\n"),
        (Rows{{"一", "one"}, {"二", "two"}}));
    EXPECT_TRUE(parseTextTableFile("{}").empty());
    for (const char* bad : {R"({"一": "one", "一": "uno"})", R"({"一": 1})", R"({"一": {"en": "one"}})",
             R"({"一": ["one"]})", R"({"一": null})", R"(["一", "one"])", R"("一")", R"({"一": "one")", ""}) {
        EXPECT_THROW(parseTextTableFile(bad), JsonError) << bad;
    }
}

class TableCheckTest : public testing::TestWithParam<TableCase> {};

TEST_P(TableCheckTest, MasterListHasEveryRowOnceInCodePointOrderWithEnglish)
{
    const Rows english = rowsOf(GetParam().table, UILanguage::en);
    EXPECT_EQ(english.size(), GetParam().rowCount);
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_FALSE(english[i].second.empty()) << english[i].first;
        // Byte order of UTF-8 is code-point order.
        if (i > 0) {
            EXPECT_LT(english[i - 1].first, english[i].first) << "out of order: " << english[i].first;
        }
    }
}

TEST_P(TableCheckTest, EveryLanguageFileFollowsTheMasterList)
{
    const Rows english = rowsOf(GetParam().table, UILanguage::en);
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < english.size(); ++i)
        position[english[i].first] = i;

    for (UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        std::size_t previous = 0;
        bool first = true;
        for (const auto& [source, text] : rowsOf(GetParam().table, language)) {
            const auto found = position.find(source);
            ASSERT_NE(found, position.end()) << "not in en.json: " << source;
            EXPECT_TRUE(first || found->second > previous) << "out of the master order: " << source;
            previous = found->second;
            first = false;
            EXPECT_FALSE(text.empty()) << source;
            EXPECT_EQ(placeholders(text), placeholders(source)) << source << " -> " << text;
            // Every plural block is well formed: filled, it leaves no syntax.
            if (text.find("plural") != std::string::npos) {
                for (const char* count : {"0", "1", "2", "5"}) {
                    const std::string filled = Copy::fill(text, std::vector<std::string>(4, count), language);
                    EXPECT_EQ(filled.find("plural"), std::string::npos) << source << " -> " << filled;
                }
            }
            if (language == UILanguage::zh) {
                EXPECT_EQ(text, source);
            }
        }
    }
}

TEST_P(TableCheckTest, ProductNameIsWrittenAsEachLanguageWritesIt)
{
    for (UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        const bool japanese = language == UILanguage::ja;
        for (const auto& [source, text] : rowsOf(GetParam().table, language)) {
            const bool latinName = lowered(text).find(productName) != std::string::npos;
            const bool exactLatinName = text.find(productName) != std::string::npos;
            const bool japaneseName = text.find(japaneseProductName) != std::string::npos;
            if (japanese) {
                EXPECT_FALSE(latinName) << text;
                if (source.find(productName) != std::string::npos) {
                    EXPECT_TRUE(japaneseName) << text;
                }
            } else {
                EXPECT_FALSE(japaneseName) << text;
                EXPECT_EQ(latinName, exactLatinName) << "written in another case: " << text;
                if (source.find(productName) != std::string::npos) {
                    EXPECT_TRUE(exactLatinName) << text;
                }
            }
        }
    }
}

TEST_P(TableCheckTest, EveryLookedUpLanguageIsTranslated)
{
    const Rows english = rowsOf(GetParam().table, UILanguage::en);
    for (UILanguage language : GetParam().lookedUp) {
        std::set<std::string> present;
        for (const auto& [source, text] : rowsOf(GetParam().table, language))
            present.insert(source);
        for (const auto& [source, text] : english)
            EXPECT_TRUE(present.contains(source)) << language.rawValue() << " lacks " << source;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableCheckTest, testing::ValuesIn(tableCases()),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(TableOverlapTest, ContentRowsSharedWithTheInterfaceTableKeepTheirEnglish)
{
    const Rows interfaceRows = rowsOf(BuiltinTextTable::interface, UILanguage::en);
    const std::map<std::string, std::string> interfaceEnglish(interfaceRows.begin(), interfaceRows.end());
    for (const auto& [source, text] : rowsOf(BuiltinTextTable::content, UILanguage::en)) {
        const auto found = interfaceEnglish.find(source);
        if (found != interfaceEnglish.end()) {
            EXPECT_EQ(found->second, text) << source;
        }
    }
}

} // namespace
} // namespace pellowmar
