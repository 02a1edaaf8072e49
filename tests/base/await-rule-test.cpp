// The waiting rule of base/async-wakeup.h, checked on every product source:
// every wait goes through a Wakeup, which resumes its coroutine from the event
// loop, never inside the call that awaits or inside the signal that ends the
// wait. QCoro's own awaitables do neither (an already finished reply goes on
// at once; a signal may resume its coroutine inside its emission), so the
// product uses nothing of QCoro but its Task (and QCoro::connect, which only
// awaits a Task): no `qCoro(...)` wrapper, no other QCoro name, and no QCoro
// header but QCoroTask, whose absence also keeps `co_await reply` on a Qt
// object from compiling. The scan is proven on small snippets first.
#include "tests/base/source-rule.h"
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pellowmar::test {
namespace {

// The uses of QCoro beyond its Task in `source`, in source order.
std::vector<SourceUse> qcoroAwaitables(std::string_view source)
{
    std::vector<SourceUse> found;
    // The headers, on the preprocessor lines that the code scan leaves out.
    constexpr std::string_view include = "#include";
    for (std::size_t start = 0; start < source.size();) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        const std::string line = trimmed(source.substr(start, end - start));
        if (line.starts_with(include)) {
            const std::string header = trimmed(std::string_view(line).substr(include.size()));
            const bool qcoro = header.find("QCoro") != std::string::npos || header.find("qcoro") != std::string::npos;
            if (qcoro && header != "<QCoro/QCoroTask>")
                found.push_back({lineAt(source, start), header});
        }
        start = end + 1;
    }
    const std::string code = codeOnly(source);
    forEachWord(code, [&](std::string_view word, std::size_t at) {
        const std::size_t end = at + word.size();
        if (word == "qCoro") {
            found.push_back({lineAt(source, at), "qCoro"});
        } else if (word == "QCoro" && code.compare(end, 2, "::") == 0) {
            std::size_t nameEnd = end + 2;
            while (nameEnd < code.size() && isIdentifierChar(code[nameEnd]))
                ++nameEnd;
            const std::string_view member(code.data() + end + 2, nameEnd - end - 2);
            if (member != "Task" && member != "connect")
                found.push_back({lineAt(source, at), "QCoro::" + std::string(member)});
        }
    });
    std::sort(found.begin(), found.end(), [](const SourceUse& a, const SourceUse& b) { return a.line < b.line; });
    return found;
}

TEST(AwaitScan, FindsQCorosAwaitablesAndNothingElse)
{
    const std::string_view source = "#include <QCoro/QCoroTask>\n"
                                    "#include <QCoro/QCoroNetworkReply>\n"
                                    "QCoro::Task<int> run();\n"
                                    "co_await qCoro(reply).waitForFinished();\n"
                                    "// qCoro(reply) in a comment\n"
                                    "const char* text = \"QCoro::sleepFor\";\n"
                                    "co_await QCoro::sleepFor(10ms);\n"
                                    "QCoro::connect(run(), this, [] {});\n"
                                    "myqCoro(x); QCoroLike y;\n";
    EXPECT_EQ(qcoroAwaitables(source),
        (std::vector<SourceUse> {{2, "<QCoro/QCoroNetworkReply>"}, {4, "qCoro"}, {7, "QCoro::sleepFor"}}));
}

TEST(AwaitRule, EveryWaitGoesThroughAWakeup)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    const std::vector<std::filesystem::path> files = productSourcesOutsideTools(root);
    ASSERT_TRUE(holdsSources(files, root,
        {"base/async-wakeup.cpp", "platform/portable-update-framework.cpp",
            "content-store/content-service-requests.cpp", "app/widget-diagnostics.cpp"}));
    expectOnlyAllowedUses(usesIn(files, root, qcoroAwaitables), {},
        "waits outside a Wakeup; wait through base/async-wakeup.h");
}

} // namespace
} // namespace pellowmar::test
