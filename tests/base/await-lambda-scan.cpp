#include "tests/base/await-lambda-scan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>

namespace pellowmar::test {

namespace {

constexpr std::string_view awaitKeyword = "co_await";

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isOpener(char c) { return c == '(' || c == '[' || c == '{'; }

bool isCloser(char c) { return c == ')' || c == ']' || c == '}'; }

// The identifier that ends just before `end` (spaces skipped), or empty.
std::string_view wordBefore(std::string_view code, std::size_t end)
{
    while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1])))
        --end;
    std::size_t start = end;
    while (start > 0 && isIdentifierChar(code[start - 1]))
        --start;
    return code.substr(start, end - start);
}

// The first character at or after `from` that is not a space, or npos.
std::size_t nextSignificant(std::string_view code, std::size_t from)
{
    while (from < code.size() && std::isspace(static_cast<unsigned char>(code[from])))
        ++from;
    return from < code.size() ? from : std::string_view::npos;
}

// The last character before `end` that is not a space, or npos.
std::size_t previousSignificant(std::string_view code, std::size_t end)
{
    while (end > 0) {
        --end;
        if (!std::isspace(static_cast<unsigned char>(code[end])))
            return end;
    }
    return std::string_view::npos;
}

// Whether the token that holds the character at `at` (letters, digits,
// underscores and apostrophes) begins with a digit: a number, whose
// apostrophes separate digits.
bool insideNumber(std::string_view source, std::size_t at)
{
    std::size_t start = at + 1;
    while (start > 0 && (isIdentifierChar(source[start - 1]) || source[start - 1] == '\''))
        --start;
    return std::isdigit(static_cast<unsigned char>(source[start]));
}

// Whether the double quote at `quote` opens a raw string literal (R, u8R, uR,
// UR or LR just before it).
bool opensRawString(std::string_view source, std::size_t quote)
{
    const std::string_view prefix = wordBefore(source, quote);
    if (prefix.size() != quote - (prefix.data() - source.data()))
        return false; // a space between the word and the quote
    return prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR";
}

// The source with comments, string and character literals and preprocessor
// lines turned into spaces. Line breaks stay, so offsets and line numbers are
// those of the source.
std::string codeOnly(std::string_view source)
{
    std::string code(source);
    const auto blank = [&code](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < std::min(to, code.size()); ++i) {
            if (code[i] != '\n')
                code[i] = ' ';
        }
    };
    const auto lineEnd = [&source](std::size_t from) {
        const std::size_t end = source.find('\n', from);
        return end == std::string_view::npos ? source.size() : end;
    };
    bool lineStart = true;
    std::size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            std::size_t end = lineEnd(i);
            while (end < source.size() && end > 0 && source[end - 1] == '\\')
                end = lineEnd(end + 1);
            blank(i, end);
            i = end;
            continue;
        }
        lineStart = false;
        if (c == '/' && next == '/') {
            const std::size_t end = lineEnd(i);
            blank(i, end);
            i = end;
        } else if (c == '/' && next == '*') {
            const std::size_t close = source.find("*/", i + 2);
            const std::size_t end = close == std::string_view::npos ? source.size() : close + 2;
            blank(i, end);
            i = end;
        } else if (c == '"' && opensRawString(source, i)) {
            const std::size_t open = source.find('(', i);
            const std::string_view delimiter = open == std::string_view::npos ? "" : source.substr(i + 1, open - i - 1);
            const std::string close = ")" + std::string(delimiter) + "\"";
            const std::size_t found = open == std::string_view::npos ? open : source.find(close, open);
            const std::size_t end = found == std::string_view::npos ? source.size() : found + close.size();
            blank(i, end);
            i = end;
        } else if (c == '"'
            || (c == '\'' && !(i > 0 && isIdentifierChar(source[i - 1]) && insideNumber(source, i - 1)))) {
            std::size_t end = i + 1;
            while (end < source.size() && source[end] != c && source[end] != '\n')
                end += source[end] == '\\' ? 2 : 1;
            blank(i, end + 1);
            i = end + 1;
        } else {
            ++i;
        }
    }
    return code;
}

// The closing bracket that matches the opening one at `open`, or npos.
std::size_t matchingCloser(std::string_view code, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < code.size(); ++i) {
        if (isOpener(code[i]))
            ++depth;
        else if (isCloser(code[i]) && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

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
    static constexpr std::array operandKeywords {"return", "co_await", "co_return", "co_yield", "throw"};
    if (open + 1 < code.size() && code[open + 1] == '[')
        return std::nullopt;
    const std::size_t before = previousSignificant(code, open);
    if (before != std::string_view::npos) {
        const char c = code[before];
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
    const std::size_t after = nextSignificant(code, capturesEnd + 1);
    if (after == std::string_view::npos)
        return std::nullopt;
    static constexpr std::array specifiers {"mutable", "constexpr", "consteval", "noexcept", "static"};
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
            if (depth == 0)
                return std::nullopt;
            --depth;
        } else if (c == ';' && depth == 0) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool startsControlHeader(std::string_view code, std::size_t paren)
{
    const std::string_view word = wordBefore(code, paren);
    return word == "if" || word == "while" || word == "for" || word == "switch" || word == "constexpr";
}

class AwaitScan {
public:
    explicit AwaitScan(std::string_view source)
        : code_(codeOnly(source))
    {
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
                    i = lambda->bodyEnd;
                    continue;
                }
            }
            if (isOpener(c)) {
                ++depth;
            } else if (isCloser(c)) {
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

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::vector<AwaitedLambda> capturingLambdasInAwaits(std::string_view source)
{
    const AwaitScan scan(source);
    std::set<std::size_t> reported;
    std::vector<AwaitedLambda> found;
    for (const std::size_t await : scan.awaits()) {
        for (const Lambda& lambda : scan.lambdasAround(await)) {
            const std::size_t length = lambda.capturesEnd - lambda.open - 1;
            if (trimmed(scan.code().substr(lambda.open + 1, length)).empty() || !reported.insert(lambda.open).second)
                continue;
            const int line = 1 + int(std::count(source.begin(), source.begin() + std::ptrdiff_t(lambda.open), '\n'));
            found.push_back({line, trimmed(source.substr(lambda.open + 1, length))});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    return found;
}

std::vector<std::filesystem::path> productSources(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files;
    auto entry = std::filesystem::recursive_directory_iterator(root);
    for (; entry != std::filesystem::recursive_directory_iterator(); ++entry) {
        const std::filesystem::path& path = entry->path();
        if (entry->is_directory()) {
            const std::string name = path.filename().string();
            if ((entry.depth() == 0 && name == "tests") || name.starts_with('.')
                || std::filesystem::exists(path / "CMakeCache.txt"))
                entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file() && (path.extension() == ".cpp" || path.extension() == ".h"))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace pellowmar::test
