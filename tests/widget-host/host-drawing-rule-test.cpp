// The rule of the host's pictures, checked on every source of the host: the
// extension's drawing decodes scene pictures, which may take seconds, so the
// host calls it only in work it hands to a PictureDrawing, which runs it on a
// worker. Every call of the extension's render, or of renderWidgetEntry that
// wraps it, lies inside the arguments of a drawing's start(...); the one
// place that defines the wrapper is listed. The scan is proven on snippets
// first; the behaviour tests check the same rule on the running desk.
#include "tests/base/source-rule.h"
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace pellowmar::test {
namespace {

struct DrawingCall {
    int line = 0;
    bool onWorker = false; // inside the arguments of a drawing's start(...)
    bool operator==(const DrawingCall&) const = default;
};

bool namesADrawing(std::string_view word)
{
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.find("drawing") != std::string::npos;
}

// Where `code` calls a member at `at` (the word's first character): the
// receiver's last word before "." or "->", or empty for no receiver.
std::string_view receiver(std::string_view code, std::size_t at)
{
    const std::size_t before = previousSignificant(code, at);
    if (before == std::string_view::npos)
        return {};
    if (code[before] == '.')
        return wordBefore(code, before);
    if (code[before] == '>' && before > 0 && code[before - 1] == '-')
        return wordBefore(code, before - 1);
    return {};
}

std::vector<DrawingCall> drawingCalls(std::string_view source)
{
    const std::string code = codeOnly(source);
    std::vector<std::pair<std::size_t, std::size_t>> starts; // a drawing's start( ... )
    std::vector<std::size_t> calls;
    forEachWord(code, [&](std::string_view word, std::size_t at) {
        const std::size_t open = nextSignificant(code, at + word.size());
        if (open != std::string::npos && code[open] == '(') {
            if (word == "start" && namesADrawing(receiver(code, at)))
                starts.emplace_back(open, matchingCloser(code, open));
            else if (word == "renderWidgetEntry" || (word == "render" && !receiver(code, at).empty()))
                calls.push_back(at);
        }
    });
    std::vector<DrawingCall> found;
    for (std::size_t call : calls)
        found.push_back({lineAt(source, call), std::any_of(starts.begin(), starts.end(), [call](const auto& span) {
            return call > span.first && call < span.second;
        })});
    return found;
}

TEST(HostDrawingScan, FindsTheDrawingsAndWhetherAWorkerRunsThem)
{
    const std::string_view source = "void paint() {\n"
                                    "    picture = renderWidgetEntry(extension, entry, size, ratio).image;\n"
                                    "    drawing_.start([&] { return renderWidgetEntry(extension, entry, size, ratio); },\n"
                                    "        [this](RenderedWidget drawn) { show(drawn); });\n"
                                    "    preview.drawing->start([&] { return extension.render(entry, size, 1); }, done);\n"
                                    "    timer.start([&] { return extension->render(entry, size, 1); });\n"
                                    "    // renderWidgetEntry(extension) in a comment\n"
                                    "    render(stage);\n"
                                    "}\n";
    EXPECT_EQ(drawingCalls(source), (std::vector<DrawingCall> {{2, false}, {3, true}, {5, true}, {6, false}}));
}

TEST(HostDrawingRule, TheHostDrawsPicturesOnlyOnWorkers)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    // The wrapper itself, declared and defined: it is what the workers run.
    const std::filesystem::path wrapper = root / "widget-host" / "widget-rendering";
    const std::vector<std::filesystem::path> files = productSources(root / "widget-host");
    ASSERT_TRUE(
        holdsSources(files, root / "widget-host", {"widget-window.cpp", "gallery-window.cpp", "widget-rendering.cpp"}));

    int onWorkers = 0;
    for (const std::filesystem::path& file : files) {
        if (file == wrapper.string() + ".cpp" || file == wrapper.string() + ".h")
            continue;
        for (const DrawingCall& call : drawingCalls(sourceFile(file))) {
            if (call.onWorker)
                ++onWorkers;
            else
                ADD_FAILURE() << std::filesystem::relative(file, root).generic_string() << ":" << call.line
                              << ": draws a widget's picture on the GUI thread; hand the work to a PictureDrawing";
        }
    }
    // The widgets' windows and the gallery's previews.
    EXPECT_GE(onWorkers, 2);
}

} // namespace
} // namespace pellowmar::test
