/*
 * Finds lambdas with non-empty captures that are written inside the statement of a `co_await`, and
 * reports them by line. AwaitScan first reduces the source to code only through codeOnly, then
 * records every "[" that opens a lambda, with where its captures and its body end. For each
 * `co_await` keyword it walks back and forth to the edges of that statement and keeps the
 * outermost lambdas inside it. capturingLambdasInAwaits drops lambdas whose captures are empty and
 * any lambda already reported for another await, then sorts the rest by line. Offsets found in the
 * stripped code are used on the original source, so codeOnly must keep every character at its
 * offset.
 */
#include "tests/base/await-lambda-scan.h"
#include "tests/base/source-text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

namespace pellowmar::test {

namespace {

constexpr std::string_view awaitKeyword = "co_await";

// Offsets into the stripped code. bodyEnd lets later scans jump over a lambda's body and tell when
// one lambda lies inside another.
struct Lambda {
    std::size_t open = 0; // its "["
    std::size_t capturesEnd = 0; // its "]"
    std::size_t bodyEnd = 0; // the "}" of its body
};

// The lambda whose introducer is the "[" at `open`, if it is one: not a
// subscript (after an operand), an attribute ("[[") or a structured binding
// (no declarator and body after it).
std::optional<Lambda> lambdaAt(std::string_view code, std::size_t open)
{
    // After one of these keywords a "[" begins an operand, so "return [x] { }" can be a lambda.
    // After any other identifier, as in "rows[0]", it is a subscript.
    static constexpr std::array operandKeywords {"return", "co_await", "co_return", "co_yield", "throw"};
    if (open + 1 < code.size() && code[open + 1] == '[')
        return std::nullopt;
    const std::size_t before = previousSignificant(code, open);
    if (before != std::string_view::npos) {
        const char c = code[before];
        // After ")", "]" or ">" a "[" indexes a result, as in "f()[0]". After "[" it is the second
        // bracket of an attribute.
        if (c == '[' || c == ')' || c == ']' || c == '>')
            return std::nullopt;
        if (isIdentifierChar(c)
            && std::find(operandKeywords.begin(), operandKeywords.end(), wordBefore(code, before + 1))
                == operandKeywords.end())
            return std::nullopt;
    }
    const std::size_t capturesEnd = matchingCloser(code, open);
    if (capturesEnd == std::string_view::npos)
        return std::nullopt;
    // After the "]" a lambda must go on with parameters, a body, a template list, a return type,
    // an attribute or a specifier. In "auto [first, second] = …" an "=" follows, so it is taken
    // for a structured binding and skipped.
    const std::size_t after = nextSignificant(code, capturesEnd + 1);
    if (after == std::string_view::npos)
        return std::nullopt;
    static constexpr std::array specifiers {"mutable", "constexpr", "consteval", "noexcept", "static"};
    // Nine characters is the length of "constexpr" and "consteval", the longest specifiers tested,
    // so a prefix check can see each of them.
    const std::string_view word = code.substr(after, std::min<std::size_t>(9, code.size() - after));
    const bool declarator = code[after] == '(' || code[after] == '{' || code[after] == '<'
        || code.substr(after, 2) == "->" || code.substr(after, 2) == "[["
        || std::any_of(
            specifiers.begin(), specifiers.end(), [word](std::string_view s) { return word.starts_with(s); });
    if (!declarator)
        return std::nullopt;
    // The body is the first brace outside the parameters, template
    // parameters and return type.
    int depth = 0;
    // Brackets opened after the captures raise the depth, so in "[x](int a) mutable {" only the
    // "{" at depth 0 is taken as the body.
    for (std::size_t i = after; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '{' && depth == 0) {
            const std::size_t bodyEnd = matchingCloser(code, i);
            if (bodyEnd == std::string_view::npos)
                return std::nullopt;
            return Lambda {open, capturesEnd, bodyEnd};
        }
        if (isOpener(c)) {
            ++depth;
        } else if (isCloser(c)) {
            // A closer at depth 0 means the enclosing bracket ends before any body. In "g([a](x))"
            // the ")" after "(x)" rejects "[a]".
            if (depth == 0)
                return std::nullopt;
            --depth;
        } else if (c == ';' && depth == 0) {
            // A semicolon at depth 0 ends the statement before any body was found.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool startsControlHeader(std::string_view code, std::size_t paren)
{
    const std::string_view word = wordBefore(code, paren);
    // "constexpr" is included so that the parenthesis of "if constexpr (" also counts as a control
    // header.
    return word == "if" || word == "while" || word == "for" || word == "switch" || word == "constexpr";
}

class AwaitScan {
public:
    explicit AwaitScan(std::string_view source)
        : code_(codeOnly(source))
    {
        // The "[" offsets are visited in increasing order, so lambdas_ ends up sorted by open.
        // lambdasAround depends on that order for its nesting check.
        for (std::size_t i = code_.find('['); i != std::string::npos; i = code_.find('[', i + 1)) {
            if (const auto lambda = lambdaAt(code_, i))
                lambdas_.push_back(*lambda);
        }
    }

    // Offsets of the "co_await" keywords of the code.
    std::vector<std::size_t> awaits() const
    {
        std::vector<std::size_t> found;
        for (std::size_t i = code_.find(awaitKeyword); i != std::string::npos;
             i = code_.find(awaitKeyword, i + awaitKeyword.size())) {
            const std::size_t end = i + awaitKeyword.size();
            // Only a whole word counts, so an identifier that merely contains "co_await" is not
            // taken for the keyword.
            const bool word
                = (i == 0 || !isIdentifierChar(code_[i - 1])) && (end == code_.size() || !isIdentifierChar(code_[end]));
            // An awaitable's own `operator co_await` awaits nothing.
            if (word && wordBefore(code_, i) != "operator")
                found.push_back(i);
        }
        return found;
    }

    // The lambdas of the statement around the "co_await" at `at`, without
    // those inside another one's body.
    std::vector<Lambda> lambdasAround(std::size_t at) const
    {
        const std::size_t begin = statementBegin(at);
        const std::size_t end = statementEnd(at);
        std::vector<Lambda> found;
        for (const Lambda& lambda : lambdas_) {
            if (lambda.open < begin || lambda.open >= end)
                continue;
            // Because lambdas_ is sorted, a lambda that opens before the last kept lambda's body
            // ends lies inside it. The outer lambda is kept even when it captures nothing, so in
            // "[] { auto each = [limit]… }" the inner one is never reported.
            if (!found.empty() && lambda.open < found.back().bodyEnd)
                continue;
            found.push_back(lambda);
        }
        return found;
    }

    std::string_view code() const { return code_; }

private:
    const Lambda* lambdaEndingAt(std::size_t brace) const
    {
        const auto found = std::find_if(
            lambdas_.begin(), lambdas_.end(), [brace](const Lambda& lambda) { return lambda.bodyEnd == brace; });
        return found == lambdas_.end() ? nullptr : &*found;
    }

    const Lambda* lambdaOpeningAt(std::size_t bracket) const
    {
        const auto found = std::find_if(
            lambdas_.begin(), lambdas_.end(), [bracket](const Lambda& lambda) { return lambda.open == bracket; });
        return found == lambdas_.end() ? nullptr : &*found;
    }

    // Back to the previous statement's end, the enclosing block's brace or a
    // control statement's parenthesis; calls and subscripts around the
    // keyword belong to its statement, and so do lambdas before it.
    std::size_t statementBegin(std::size_t at) const
    {
        int depth = 0;
        // Walking backwards, a lambda's closing brace jumps to its "[". The loop's decrement then
        // moves past that bracket, so braces and semicolons inside the body cannot end the
        // statement, as in "pick([weak] { return weak->best(); }, co_await fetch())".
        for (std::size_t i = at; i-- > 0;) {
            const char c = code_[i];
            if (c == '}') {
                if (const Lambda* lambda = lambdaEndingAt(i)) {
                    i = lambda->open;
                    continue;
                }
                if (depth == 0)
                    return i + 1;
                ++depth;
            } else if (c == ')' || c == ']') {
                ++depth;
            } else if (isOpener(c)) {
                if (depth > 0)
                    --depth;
                else if (c == '{' || (c == '(' && startsControlHeader(code_, i)))
                    return i + 1;
            } else if (c == ';' && depth == 0) {
                return i + 1;
            }
        }
        // No boundary was found, so the statement begins at the start of the code.
        return 0;
    }

    // On to the statement's semicolon or the bracket that encloses it,
    // stepping over the bodies of lambdas.
    std::size_t statementEnd(std::size_t at) const
    {
        int depth = 0;
        for (std::size_t i = at + awaitKeyword.size(); i < code_.size(); ++i) {
            const char c = code_[i];
            if (c == '[') {
                if (const Lambda* lambda = lambdaOpeningAt(i)) {
                    // Jumps to the lambda's closing brace, and the loop's increment then moves
                    // past it. This way a lambda argument's body does not end the statement early.
                    i = lambda->bodyEnd;
                    continue;
                }
            }
            if (isOpener(c)) {
                ++depth;
            } else if (isCloser(c)) {
                // A closer at depth 0 belongs to an enclosing bracket. In "if (co_await ready())
                // {" the end is that header's ")", so lambdas in the block that follows are
                // outside the statement.
                if (depth == 0)
                    return i;
                --depth;
            } else if (c == ';' && depth == 0) {
                return i;
            }
        }
        return code_.size();
    }

    std::string code_;
    std::vector<Lambda> lambdas_;
};

} // namespace

std::vector<AwaitedLambda> capturingLambdasInAwaits(std::string_view source)
{
    const AwaitScan scan(source);
    // A lambda can sit in the statements of more than one await, for example when one statement
    // awaits twice. The set makes sure it is reported once.
    std::set<std::size_t> reported;
    std::vector<AwaitedLambda> found;
    for (const std::size_t await : scan.awaits()) {
        for (const Lambda& lambda : scan.lambdasAround(await)) {
            // The length of the text between the brackets. "[]" or "[ ]" trims to empty, which
            // means no captures.
            const std::size_t length = lambda.capturesEnd - lambda.open - 1;
            if (trimmed(scan.code().substr(lambda.open + 1, length)).empty() || !reported.insert(lambda.open).second)
                continue;
            const int line = lineAt(source, lambda.open);
            // The line and the capture text are read from the original source, so a captured
            // string literal is reported as it was written, not as stripped.
            found.push_back({line, trimmed(source.substr(lambda.open + 1, length))});
        }
    }
    // Results are gathered await by await and then per statement, so sorting by line gives callers
    // a single order to compare against.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    return found;
}

} // namespace pellowmar::test
