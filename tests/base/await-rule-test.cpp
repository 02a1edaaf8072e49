// The waiting rule of base/async-wakeup.h, checked on every product source:
// every wait goes through a Wakeup, which resumes its coroutine from the event
// loop, never inside the call that awaits or inside the signal that ends the
// wait. QCoro's own awaitables do neither (an already finished reply goes on
// at once; a signal may resume its coroutine inside its emission), so the
// product uses nothing of QCoro but its Task (and QCoro::connect, which only
// awaits a Task): no `qCoro(...)` wrapper, no other QCoro name, and no QCoro
// header but QCoroTask, whose absence also keeps `co_await reply` on a Qt
// object from compiling. The scan is proven on small snippets first.
#include "tests/base/source-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace pellowmar::test {
namespace {

struct Use {
    int line = 0;
    std::string what;
    bool operator==(const Use&) const = default;
};

// The uses of QCoro beyond its Task in `source`, in source order.
std::vector<Use> qcoroAwaitables(std::string_view source)
{
    std::vector<Use> found;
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
    for (std::size_t at = 0; at < code.size();) {
        if (!isIdentifierChar(code[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end]))
            ++end;
        const std::string_view word(code.data() + at, end - at);
        const bool wordStart = at == 0 || !isIdentifierChar(code[at - 1]);
        if (wordStart && word == "qCoro") {
            found.push_back({lineAt(source, at), "qCoro"});
        } else if (wordStart && word == "QCoro" && code.compare(end, 2, "::") == 0) {
            std::size_t name = end + 2;
            std::size_t nameEnd = name;
            while (nameEnd < code.size() && isIdentifierChar(code[nameEnd]))
                ++nameEnd;
            const std::string_view member(code.data() + name, nameEnd - name);
            if (member != "Task" && member != "connect")
                found.push_back({lineAt(source, at), "QCoro::" + std::string(member)});
            end = nameEnd;
        }
        at = end;
    }
    std::sort(found.begin(), found.end(), [](const Use& a, const Use& b) { return a.line < b.line; });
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
        (std::vector<Use> {{2, "<QCoro/QCoroNetworkReply>"}, {4, "qCoro"}, {7, "QCoro::sleepFor"}}));
}

TEST(AwaitRule, EveryWaitGoesThroughAWakeup)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    std::vector<std::filesystem::path> files = productSources(root);
    // Developer tools and benchmarks are no part of the app.
    std::erase_if(files, [&root](const std::filesystem::path& file) {
        const std::string top = std::filesystem::relative(file, root).begin()->string();
        return top == "tools" || top == "bench";
    });
    for (const char* known : {"base/async-wakeup.cpp", "platform/portable-update-framework.cpp",
             "content-store/content-service-requests.cpp", "app/widget-diagnostics.cpp"})
        ASSERT_NE(std::find(files.begin(), files.end(), root / known), files.end()) << known;

    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, root).generic_string();
        for (const Use& use : qcoroAwaitables(sourceFile(file)))
            ADD_FAILURE() << name << ":" << use.line << ": " << use.what
                          << " waits outside a Wakeup; wait through base/async-wakeup.h";
    }
}

} // namespace
} // namespace pellowmar::test
