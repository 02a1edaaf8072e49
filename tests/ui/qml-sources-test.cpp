// Checks over the views' QML sources: text only through the kit's text item,
// every symbol name in the symbol table, every looked-up text in the interface
// table and every composed text in the template table, in every language; and
// no picture loaded by QML's own loader from an address outside the app.
#include "tests/support/text-rows.h"
#include "ui/logic/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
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

// The text without its comments, string literals kept whole ("image://" is
// no comment); line breaks stay, so that lines keep their numbers.
std::string withoutCommentsOutsideStrings(const std::string& text)
{
    std::string code;
    code.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"' || c == '\'' || c == '`') {
            const std::size_t start = at;
            for (++at; at < text.size() && text[at] != c; ++at)
                at += text[at] == '\\' ? 1 : 0;
            code.append(text, start, std::min(at, text.size() - 1) - start + 1);
        } else if (text.compare(at, 2, "//") == 0) {
            at = std::min(text.find('\n', at), text.size()) - 1;
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = std::min(text.find("*/", at + 2), text.size() - 2);
            code.append(std::string(std::size_t(std::count(text.begin() + std::ptrdiff_t(at),
                                        text.begin() + std::ptrdiff_t(end), '\n')),
                '\n'));
            at = end + 1;
        } else {
            code += c;
        }
    }
    return code;
}

// A picture element of Qt Quick and the binding of its `source`, as written.
struct PictureSource {
    int line = 0;
    std::string element;
    std::string expression; // empty when the element binds none
    bool asynchronous = false;
};

int lineOf(const std::string& text, std::size_t offset)
{
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// Where the bracket opened at `open` closes, strings skipped; npos when never.
std::size_t closingBrace(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            for (++at; at < text.size() && text[at] != c; ++at)
                at += text[at] == '\\' ? 1 : 0;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return at;
        }
    }
    return std::string::npos;
}

// The picture elements of a QML text (comments removed) with their own
// `source` bindings: the binding's first line and the lines that continue it,
// up to the next property, element or closing brace.
std::vector<PictureSource> pictureSources(const std::string& text)
{
    static const std::regex element(
        R"((^|[^A-Za-z0-9_.])(Image|AnimatedImage|BorderImage|AnimatedSprite|IconImage)\s*\{)");
    static const std::regex nextMember(R"(^\s*([A-Za-z_][A-Za-z0-9_.]*\s*:|[A-Z][A-Za-z0-9_]*\s*\{|\}))");
    std::vector<PictureSource> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator(); ++it) {
        const std::size_t open = std::size_t(it->position(0) + it->length(0) - 1);
        const std::size_t close = closingBrace(text, open);
        if (close == std::string::npos)
            continue;
        PictureSource picture {lineOf(text, open), (*it)[2].str(), {}};
        // Only the element's own members: nested elements are skipped.
        int depth = 0;
        for (std::size_t at = open + 1; at < close; ++at) {
            if (text[at] == '{')
                ++depth;
            else if (text[at] == '}')
                --depth;
            const bool lineStart = text[at - 1] == '\n' || at == open + 1;
            if (depth != 0 || !lineStart)
                continue;
            static const std::regex binding(R"((?:^|;)\s*source\s*:([^;]*))");
            static const std::regex loadsAside(R"((?:^|;)\s*asynchronous\s*:\s*true)");
            std::smatch match;
            const std::size_t lineEnd = std::min(text.find('\n', at), close);
            const std::string line = text.substr(at, lineEnd - at);
            picture.asynchronous = picture.asynchronous || std::regex_search(line, loadsAside);
            if (!picture.expression.empty() || !std::regex_search(line, match, binding))
                continue;
            std::string expression = match[1].str();
            for (std::size_t next = lineEnd + 1; next < close;) {
                const std::size_t end = std::min(text.find('\n', next), close);
                const std::string continued = text.substr(next, end - next);
                if (std::regex_search(continued, nextMember))
                    break;
                expression += " " + continued;
                next = end + 1;
            }
            expression = std::regex_replace(expression, std::regex(R"(\s+)"), " ");
            picture.expression = std::regex_replace(expression, std::regex(R"(^ | $)"), "");
        }
        found.push_back(picture);
    }
    return found;
}

// Why a picture's source may name an address outside the app, or none: its
// value must begin with one of the app's image providers ("image://"), after
// an optional condition whose other branch is no picture ("").
std::optional<std::string> remoteSourceProblem(const std::string& expression)
{
    if (expression.empty())
        return "binds no source here (one set elsewhere is not checked)";
    // The top-level "?" and ":" of a condition, outside strings and brackets.
    std::size_t question = std::string::npos;
    std::size_t colon = std::string::npos;
    int depth = 0;
    for (std::size_t at = 0; at < expression.size(); ++at) {
        const char c = expression[at];
        if (c == '"' || c == '\'') {
            for (++at; at < expression.size() && expression[at] != c; ++at)
                at += expression[at] == '\\' ? 1 : 0;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (depth == 0 && c == '?' && question == std::string::npos) {
            question = at;
        } else if (depth == 0 && c == ':' && question != std::string::npos && colon == std::string::npos) {
            colon = at;
        }
    }
    std::string value = expression;
    if (question != std::string::npos) {
        if (colon == std::string::npos)
            return "a condition without its other branch";
        const std::string otherwise = std::regex_replace(expression.substr(colon + 1), std::regex(R"(\s)"), "");
        if (otherwise != "\"\"" && otherwise != "\'\'")
            return "the condition's other branch is a picture of its own";
        if (expression.substr(0, question).find_first_of("\"'") != std::string::npos)
            return "a condition that holds a string";
        value = expression.substr(question + 1, colon - question - 1);
    }
    value = std::regex_replace(value, std::regex(R"(^\s+)"), "");
    if (value.rfind("\"image://", 0) != 0 && value.rfind("'image://", 0) != 0)
        return "does not begin with one of the app's image providers (\"image://\")";
    return std::nullopt;
}

TEST(PictureSourceScan, FindsEveryPictureAndTellsTheProvidersFromAnyOtherAddress)
{
    const std::string view = R"(Item {
    Image {
        source: "image://scene/" + scene + "?"
            + (model.revision, model.generation(scene))
        asynchronous: false
    }
    Image { id: site; source: card.portraitURL } // Image { source: "image://a" }
    Image {
        Rectangle { Image { source: "https://example.com/a.png" } }
        source: shown ? "image://portrait/" + shown.id
                : ""
        width: 10
    }
    BorderImage {
        source: shown ? "image://brand/symbol" : other.url
    }
    /* Image {
        source: "image://b"
    } */
    AnimatedImage {
        asynchronous: true
    }
    Rectangle { source: "https://not.a.picture/" }
})";
    const std::vector<PictureSource> found = pictureSources(withoutCommentsOutsideStrings(view));
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0].expression, "\"image://scene/\" + scene + \"?\" + (model.revision, model.generation(scene))");
    EXPECT_EQ(found[1].expression, "card.portraitURL");
    EXPECT_EQ(found[1].line, 7);
    EXPECT_EQ(found[2].line, 8);
    EXPECT_EQ(found[3].expression, "\"https://example.com/a.png\"");
    EXPECT_FALSE(found[0].asynchronous);
    EXPECT_TRUE(found[5].asynchronous);
    const std::vector<bool> refused {false, true, false, true, true, true};
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(remoteSourceProblem(found[i].expression).has_value(), bool(refused[i])) << found[i].expression;
    for (const char* refusedSource : {"\"http://example.com/a.png\"", "url", "\"file:///tmp/a.png\"",
             "a ? \"image://x\"", "\"a\" === b ? \"image://x\" : \"\"", "'https://example.com/' + id"})
        EXPECT_TRUE(remoteSourceProblem(refusedSource)) << refusedSource;
}

struct AllowedPictureSource {
    const char* file;
    const char* expressionStart;
    const char* reason;
};

constexpr AllowedPictureSource allowedPictureSources[] = {
    {"flow-ui/flow/ContentDownloadView.qml", "screen.brandFolder",
        "the app's own brand pictures, in the folder it was installed with"},
};

// QML's own loader takes any address and decodes whatever comes with no limit
// on the answer and no budget on the picture, and the engine's end waits for
// its loader thread. Pictures from the web site or any other outside address
// come through the app's own network client and budgeted reader instead
// (SitePortraitImage); QML's pictures come only from the app's providers.
TEST(QmlSources, NoPictureIsLoadedByQmlFromAnAddressOutsideTheApp)
{
    int pictures = 0;
    std::vector<std::string> allowedUsed;
    for (const QmlFile& file : viewSources()) {
        const std::string text = withoutCommentsOutsideStrings(file.text);
        for (const PictureSource& picture : pictureSources(text)) {
            ++pictures;
            const auto allowed = std::find_if(std::begin(allowedPictureSources), std::end(allowedPictureSources),
                [&](const AllowedPictureSource& entry) {
                    return file.name == entry.file && picture.expression.rfind(entry.expressionStart, 0) == 0;
                });
            if (allowed != std::end(allowedPictureSources)) {
                allowedUsed.push_back(allowed->file);
                continue;
            }
            if (const auto problem = remoteSourceProblem(picture.expression))
                ADD_FAILURE() << file.name << ":" << picture.line << ": " << picture.element << " source \""
                              << picture.expression << "\" " << *problem;
            EXPECT_FALSE(picture.asynchronous)
                << file.name << ":" << picture.line << ": an asynchronous picture loads on QML's loader thread, "
                << "which the engine's end waits for";
        }
        EXPECT_FALSE(std::regex_search(text, std::regex(R"(\.source\s*=[^=])")))
            << file.name << ": a picture's source set from script escapes this check";
    }
    EXPECT_GE(pictures, 7);
    for (const AllowedPictureSource& entry : allowedPictureSources)
        EXPECT_NE(std::find(allowedUsed.begin(), allowedUsed.end(), entry.file), allowedUsed.end())
            << entry.file << ": the allowed source is gone; take it off the list";
}

TEST(QmlSources, ThePickerCardsShowTheSitesPortraitsThroughTheAppsOwnLoader)
{
    int cards = 0;
    for (const QmlFile& file : viewSources()) {
        if (file.name == "ui/picker/PerformerPickerCard.qml") {
            ++cards;
            EXPECT_NE(withoutComments(file.text).find("SitePortraitImage {"), std::string::npos);
        }
    }
    EXPECT_EQ(cards, 1);
}

} // namespace
} // namespace pellowmar
