// The coroutine rule of base/async-worker.h, checked on every product source:
// no lambda with captures is written inside a `co_await` expression, where GCC
// 12 destroys its closure twice. The scan itself is proven on small snippets
// first, so that a clean tree means something.
#include "tests/base/await-lambda-scan.h"
#include "tests/base/source-rule.h"
#include "tests/base/source-text.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>


namespace pellowmar::test {
namespace {

// One case for the scan: the source text given to capturingLambdasInAwaits, and the lines it must
// report, listed in ascending order because they are compared as a whole vector.
struct Snippet {
    std::string name;
    std::string source;
    // Lines of the lambdas the scan must report.
    std::vector<int> flagged;
};
// Gives gtest the snippet's name to print for a failing parameter, instead of the raw struct.
void PrintTo(const Snippet& snippet, std::ostream* out) { *out << snippet.name; }

std::vector<Snippet> snippets()
{
    // The flagged cases report the line of the lambda's "[", not the line of the await. In
    // "capture on a later line of the await" that is 3, not 1. The unflagged cases mark where the
    // scan must stop: named lambdas, empty captures, a lambda nested in a capture-less body, code
    // after the await's statement, subscripts, structured bindings, operator co_await, and text
    // inside comments, strings, raw strings, directives, character literals and digit separators.
    return {
        {"capture on the await's line", "co_await runOnWorker(token, [path] { return read(path); });\n", {1}},
        {"capture on a later line of the await",
            "const auto rows = co_await runOnWorker(\n"
            "    token,\n"
            "    [folder = std::move(folder), limit](const CancellationToken& cancel) {\n"
            "        return scan(folder, limit, cancel);\n"
            "    });\n",
            {3}},
        {"helper taking a slot",
            "co_await QCoro::connect(std::move(task), this,\n    [this](int value) { use(value); });\n", {2}},
        {"capture in a control statement's await",
            "if (co_await waitUntil([self] { return self->ready(); }))\n    go();\n", {1}},
        {"capture before the await in its statement",
            "const auto chosen = pick([weak] { return weak->best(); }, co_await fetch());\n", {1}},
        {"default capture", "co_await runOnWorker(token, [&] { work(); });\n", {1}},
        {"init capture holding brackets", "co_await runOnWorker(token, [first = rows[0]] { keep(first); });\n", {1}},
        {"coroutine lambda called in the await", "co_await [guard]() -> QCoro::Task<> { co_await step(); }();\n", {1}},
        {"named lambda", "auto work = [path] { return read(path); };\nco_await runOnWorker(token, std::move(work));\n",
            {}},
        {"lambda without captures", "co_await library->sync(performer, [](double) {}, token);\n", {}},
        {"capture inside a capture-less lambda's body",
            "co_await runOnWorker(token, [] {\n    auto each = [limit](int x) { return x < limit; };\n    return "
            "each(1);\n});\n",
            {}},
        {"await inside a capturing coroutine lambda",
            "auto flow = [this]() -> QCoro::Task<> {\n    co_await sleepFor(token, 10ms);\n    done();\n};\n", {}},
        {"lambda in the statement after the await",
            "co_await settle();\nconst auto later = [value] { return value; };\n", {}},
        {"lambda in the block the await ends", "if (co_await ready()) {\n    connect(this, [this] { show(); });\n}\n",
            {}},
        {"subscript and structured binding",
            "auto [first, second] = co_await pairs[index];\nfor (auto& [key, value] : co_await table())\n    "
            "use(key);\n",
            {}},
        {"an awaitable's operator",
            "Awaiter operator co_await() { return Awaiter(*this); }\nvoid later() { connect(this, [this] { go(); }); "
            "}\n",
            {}},
        {"comments, strings and directives",
            "// co_await runOnWorker(token, [path] {});\n"
            "/* co_await run([this] {}); */\n"
            "const char* text = \"co_await run([a] {})\";\n"
            "const auto raw = R\"x(co_await run([a] {}))x\";\n"
            "#define AWAIT(x) co_await run([x] {})\n"
            "const char quote = '\\'';\n"
            "co_await next(1'000, [] {});\n",
            {}},
    };
}

class AwaitLambdaScan : public testing::TestWithParam<Snippet> { };

TEST_P(AwaitLambdaScan, ReportsExactlyTheCapturingLambdasOfAwaitStatements)
{
    // Only the reported lines are compared, not the capture text. The snippet is streamed on
    // failure so a mismatch shows its source.
    std::vector<int> lines;
    for (const AwaitedLambda& lambda : capturingLambdasInAwaits(GetParam().source))
        lines.push_back(lambda.line);
    EXPECT_EQ(lines, GetParam().flagged) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Snippets, AwaitLambdaScan, testing::ValuesIn(snippets()), NamedByContent());

TEST(AwaitLambdaRule, NoProductSourceWritesACapturingLambdaInsideACoAwait)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    const std::vector<std::filesystem::path> files = productSources(root);
    // The scan is only worth trusting if the file list really reaches into the tree. If
    // holdsSources does not confirm these three files, the assertion stops the test instead of
    // letting it pass on an empty or wrong list.
    ASSERT_TRUE(holdsSources(files, root, {"base/async-worker.h", "app/delegate-quit.cpp", "model/model-stage.cpp"}));
    // Turns each reported lambda into a SourceUse with its line and a message that quotes its
    // captures, for example "a lambda capturing [path]".
    const auto lambdas = [](std::string_view source) {
        std::vector<SourceUse> found;
        for (const AwaitedLambda& lambda : capturingLambdasInAwaits(source))
            found.push_back({lambda.line, "a lambda capturing [" + lambda.captures + "]"});
        return found;
    };
    // The second argument, where allowed uses would go, is an empty set. The last argument is the
    // advice attached to each finding.
    expectOnlyAllowedUses(usesIn(files, root, lambdas), {},
        "inside a co_await expression; name it in a statement of its own first");
}

} // namespace
} // namespace pellowmar::test
