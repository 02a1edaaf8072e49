// Checks over the views' QML sources: text only through the kit's text item,
// every symbol name in the symbol table, every looked-up text in the interface
// table and every composed text in the template table, in every language.
#include "tests/support/text-rows.h"
#include "ui/logic/symbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

struct QmlFile {
    std::string name; // relative to the source tree
    std::string text;
};

std::vector<QmlFile> viewSources()
{
    std::vector<QmlFile> files;
    for (const char* folder : {"ui", "flow-ui", "account-ui", "update-ui"}) {
        const fs::path root = fs::path(PELLOWMAR_SOURCE_DIR) / folder;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".qml")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            files.push_back({fs::relative(entry.path(), PELLOWMAR_SOURCE_DIR).string(), text.str()});
        }
    }
    return files;
}

// The text without its comments, so that a comment may name what it likes.
std::string withoutComments(const std::string& text)
{
    static const std::regex comments(R"(//[^\n]*|/\*[\s\S]*?\*/)");
    return std::regex_replace(text, comments, "");
}

TEST(QmlSources, ThereAreViews)
{
    EXPECT_GE(viewSources().size(), 10u);
}

TEST(QmlSources, TextIsShownOnlyThroughTheKitTextItem)
{
    // A raw Text (or a control's own text item) could show outside data as
    // markup and would not follow the interface font.
    static const std::regex rawText(R"((^|[^A-Za-z0-9_.])(Text|TextEdit|Label)\s*\{)");
    for (const QmlFile& file : viewSources()) {
        if (file.name == "ui/kit/KitText.qml" || file.name == "ui/kit/KitSelectableText.qml")
            continue;
        EXPECT_FALSE(std::regex_search(withoutComments(file.text), rawText)) << file.name;
    }
}

TEST(QmlSources, TheKitTextItemsArePlainTextInPixelSizes)
{
    int found = 0;
    for (const QmlFile& file : viewSources()) {
        if (file.name != "ui/kit/KitText.qml" && file.name != "ui/kit/KitSelectableText.qml")
            continue;
        ++found;
        EXPECT_TRUE(file.text.find("textFormat: Text.PlainText") != std::string::npos
            || file.text.find("textFormat: TextEdit.PlainText") != std::string::npos)
            << file.name;
        EXPECT_NE(file.text.find("Fonts.font(size"), std::string::npos) << file.name;
    }
    EXPECT_EQ(found, 2);
}

TEST(QmlSources, TextsAreCutOnlyWhereTheyMayBe)
{
    // A text is cut with "…" only through KitText's `truncates`, which says
    // the design allows it there and which the render's text-fit check reads.
    static const std::regex elide(R"((^|[^A-Za-z0-9_])elide\s*:)");
    for (const QmlFile& file : viewSources()) {
        if (file.name != "ui/kit/KitText.qml") {
            EXPECT_FALSE(std::regex_search(withoutComments(file.text), elide)) << file.name;
        }
    }
}

TEST(QmlSources, EverySymbolNameIsInTheTable)
{
    static const std::regex symbol(R"~(symbol:\s*(?:[^"\n]*\?\s*)?"([a-z0-9.]+)"(?:\s*:\s*"([a-z0-9.]+)")?)~");
    for (const QmlFile& file : viewSources()) {
        const std::string text = withoutComments(file.text);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), symbol); it != std::sregex_iterator(); ++it) {
            for (std::size_t group = 1; group < it->size(); ++group) {
                if ((*it)[group].matched) {
                    EXPECT_TRUE(hasSymbol((*it)[group].str())) << file.name << ": " << (*it)[group].str();
                }
            }
        }
    }
}

TEST(QmlSources, EveryLookedUpTextHasItsRowInEveryLanguage)
{
    static const std::regex lookup(R"~(Texts\.text\(\s*"([^"]+)")~");
    static const std::regex choice(R"~(Texts\.text\([^"\n]*\?\s*"([^"]+)"\s*:\s*"([^"]+)")~");
    // A view's own shorthand for Texts.text in its language: `page.t("取消")`.
    static const std::regex shorthand(R"~((?:^|[^A-Za-z0-9_])t\(\s*"([^"]+)")~");
    int count = 0;
    for (const QmlFile& file : viewSources()) {
        const std::string text = withoutComments(file.text);
        for (const std::regex* pattern : {&lookup, &choice, &shorthand}) {
            for (auto it = std::sregex_iterator(text.begin(), text.end(), *pattern); it != std::sregex_iterator();
                 ++it) {
                for (std::size_t group = 1; group < it->size(); ++group) {
                    ++count;
                    EXPECT_EQ(test::languagesMissingFromInterfaceRow((*it)[group].str()), std::vector<std::string> {})
                        << file.name << ": " << (*it)[group].str();
                }
            }
        }
    }
    EXPECT_GT(count, 5);
}

TEST(QmlSources, EveryComposedTextHasItsTemplateRowInEveryLanguage)
{
    // Texts.localized("待选择", "未選択", "Choose a scene", language): the
    // Japanese and English texts are given, the other languages translate
    // the source through the template table.
    static const std::regex composed(R"~(Texts\.localized\(\s*"([^"]+)")~");
    int count = 0;
    for (const QmlFile& file : viewSources()) {
        const std::string text = withoutComments(file.text);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), composed); it != std::sregex_iterator(); ++it) {
            ++count;
            EXPECT_EQ(test::languagesMissingFromTemplateRow((*it)[1].str()), std::vector<std::string> {})
                << file.name << ": " << (*it)[1].str();
        }
    }
    EXPECT_GT(count, 0);
}

} // namespace
} // namespace pellowmar
