#include "tests/base/source-text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace pellowmar::test {

namespace {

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

} // namespace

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

void forEachWord(std::string_view code, const std::function<void(std::string_view word, std::size_t at)>& visit)
{
    for (std::size_t at = 0; at < code.size();) {
        if (!isIdentifierChar(code[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < code.size() && isIdentifierChar(code[end]))
            ++end;
        visit(code.substr(at, end - at), at);
        at = end;
    }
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

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

int lineAt(std::string_view source, std::size_t offset)
{
    return 1 + int(std::count(source.begin(), source.begin() + std::ptrdiff_t(std::min(offset, source.size())), '\n'));
}

std::string sourceFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
