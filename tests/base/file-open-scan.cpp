#include "tests/base/file-open-scan.h"

#include "tests/base/source-text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pellowmar::test {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The top-level arguments between the brackets at `open` and `close`, each
// as its offset and text in the code.
struct Argument {
    std::size_t offset;
    std::string_view text;
};

// Whether the code shows only blanks where the source has a literal.
bool isLiteralText(std::string_view source, std::string_view code, std::size_t offset, std::size_t size)
{
    const std::string_view written = source.substr(offset, size);
    return trimmed(code.substr(offset, size)).empty()
        && (written.find('"') != npos || written.find('\'') != npos);
}

std::vector<Argument> argumentsBetween(
    std::string_view source, std::string_view code, std::size_t open, std::size_t close)
{
    const std::size_t inside = close - open - 1;
    if (trimmed(code.substr(open + 1, inside)).empty() && !isLiteralText(source, code, open + 1, inside))
        return {};
    std::vector<Argument> arguments;
    std::size_t start = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i <= close; ++i) {
        const char c = code[i];
        if (i < close && isOpener(c)) {
            ++depth;
        } else if (i < close && isCloser(c)) {
            --depth;
        } else if ((c == ',' && depth == 0) || i == close) {
            arguments.push_back({start, code.substr(start, i - start)});
            start = i + 1;
        }
    }
    return arguments;
}

// Whether the brackets hold a parameter list rather than arguments: somewhere
// two words stand side by side (a type and a name, "const QImage& image"),
// which no expression of an argument does.
bool isParameterList(std::string_view code, std::size_t open, std::size_t close)
{
    static constexpr std::array expressionWords {"new", "return", "co_await", "sizeof", "throw", "delete"};
    std::size_t i = open + 1;
    std::string_view previous;
    while (i < close) {
        const char c = code[i];
        if (isIdentifierChar(c)) {
            std::size_t end = i;
            while (end < close && isIdentifierChar(code[end]))
                ++end;
            const std::string_view word = code.substr(i, end - i);
            const bool number = std::isdigit(static_cast<unsigned char>(word.front()));
            if (!previous.empty() && !number
                && std::find(expressionWords.begin(), expressionWords.end(), previous) == expressionWords.end())
                return true;
            previous = number ? std::string_view() : word;
            i = end;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == '*') {
            // A type and its name may stand apart by spaces, "&" or "*".
            ++i;
        } else if (c == ':' && i + 1 < close && code[i + 1] == ':') {
            previous = {}; // a qualified name goes on
            i += 2;
        } else if (c == '<') {
            // A template's arguments end a type: "std::vector<int> sizes".
            const std::size_t end = code.find('>', i);
            i = end == npos || end > close ? close : end + 1;
            previous = "type";
        } else if (isOpener(c)) {
            const std::size_t end = matchingCloser(code, i);
            i = end == npos || end > close ? close : end + 1;
            previous = {};
        } else {
            previous = {};
            ++i;
        }
    }
    return false;
}

// A word of the code at `at` that stands alone: not part of a longer word.
bool isWordAt(std::string_view code, std::size_t at, std::string_view word)
{
    if (code.substr(at, word.size()) != word)
        return false;
    const std::size_t end = at + word.size();
    return (at == 0 || !isIdentifierChar(code[at - 1])) && (end == code.size() || !isIdentifierChar(code[end]));
}

std::vector<std::size_t> wordsIn(std::string_view code, std::string_view word)
{
    std::vector<std::size_t> found;
    for (std::size_t i = code.find(word); i != npos; i = code.find(word, i + 1)) {
        if (isWordAt(code, i, word))
            found.push_back(i);
    }
    return found;
}

// What stands before the word at `at`: "::" after a name (a member of a
// class or namespace: that name), "::" alone (the global one: "::"), "." or
// "->" (a member call: "."), else empty.
std::string_view qualifierBefore(std::string_view code, std::size_t at)
{
    const std::size_t before = previousSignificant(code, at);
    if (before == npos)
        return {};
    if (code[before] == '.' || (code[before] == '>' && before > 0 && code[before - 1] == '-'))
        return ".";
    if (code[before] == ':' && before > 0 && code[before - 1] == ':') {
        const std::string_view name = wordBefore(code, before - 1);
        return name.empty() ? std::string_view("::") : name;
    }
    return {};
}

class OpenScan {
public:
    explicit OpenScan(std::string_view source)
        : source_(source)
        , code_(codeOnly(source))
    {
    }

    std::vector<FileOpen> run()
    {
        for (const char* type :
            {"QImageReader", "QFile", "QMovie", "QSettings", "QLockFile", "QImage", "QPixmap", "QIcon"})
            constructions(type);
        for (const char* stream : {"ifstream", "fstream", "basic_ifstream", "basic_fstream", "wifstream"})
            for (const std::size_t at : wordsIn(code_, stream))
                report(at, stream);
        for (const char* member : {"load", "setFileName"})
            memberCalls(member);
        staticCall("QFile", "copy");
        staticCall("QImageReader", "imageFormat");
        for (const char* call : {"fopen", "freopen", "open", "openat", "creat"})
            systemCalls(call);
        std::sort(found_.begin(), found_.end(), [](const FileOpen& a, const FileOpen& b) { return a.line < b.line; });
        return found_;
    }

private:
    void report(std::size_t at, std::string opener) { found_.push_back({lineAt(source_, at), std::move(opener)}); }

    // The brackets of a call or construction that begins at `from`: its
    // opening bracket and the closing one, or npos.
    std::pair<std::size_t, std::size_t> bracketsAt(std::size_t from) const
    {
        const std::size_t open = nextSignificant(code_, from);
        if (open == npos || (code_[open] != '(' && code_[open] != '{'))
            return {npos, npos};
        return {open, matchingCloser(code_, open)};
    }

    void constructions(std::string_view type)
    {
        const bool picture = type == "QImage" || type == "QPixmap" || type == "QIcon";
        for (const std::size_t at : wordsIn(code_, type)) {
            std::size_t next = nextSignificant(code_, at + type.size());
            if (next == npos || code_.substr(next, 2) == "::")
                continue; // a member of the class, not an object of it
            if (code_[next] == '>')
                next = next + 1; // std::make_shared<QFile>(...)
            else if (isIdentifierChar(code_[next])) {
                // A declared object: its name, then its arguments.
                while (next < code_.size() && isIdentifierChar(code_[next]))
                    ++next;
            }
            const auto [open, close] = bracketsAt(next);
            if (open == npos || close == npos || isParameterList(code_, open, close))
                continue;
            const std::vector<Argument> arguments = argumentsBetween(source_, code_, open, close);
            if (arguments.empty())
                continue;
            const std::string first = trimmed(arguments.front().text);
            if (type == "QImageReader") {
                if (!first.starts_with('&'))
                    report(at, std::string(type));
            } else if (picture) {
                const bool withFormat = arguments.size() == 2
                    && isLiteralText(source_, code_, arguments[1].offset, arguments[1].text.size());
                const bool fileForm = arguments.size() == 1 || withFormat;
                const bool madeInMemory = first.find("fromImage") != npos || first.find("fromData") != npos;
                if (fileForm && !madeInMemory)
                    report(at, std::string(type));
            } else {
                report(at, std::string(type));
            }
        }
    }

    void memberCalls(std::string_view member)
    {
        for (const std::size_t at : wordsIn(code_, member)) {
            if (qualifierBefore(code_, at) != ".")
                continue;
            const auto [open, close] = bracketsAt(at + member.size());
            if (open == npos || close == npos)
                continue;
            const std::vector<Argument> arguments = argumentsBetween(source_, code_, open, close);
            if (arguments.empty() || trimmed(arguments.front().text).starts_with("std::memory_order"))
                continue;
            report(at, std::string(member));
        }
    }

    void staticCall(std::string_view type, std::string_view function)
    {
        for (const std::size_t at : wordsIn(code_, function)) {
            if (qualifierBefore(code_, at) != type)
                continue;
            const auto [open, close] = bracketsAt(at + function.size());
            if (open == npos || close == npos)
                continue;
            const std::vector<Argument> arguments = argumentsBetween(source_, code_, open, close);
            if (!arguments.empty() && !trimmed(arguments.front().text).starts_with('&'))
                report(at, std::string(type) + "::" + std::string(function));
        }
    }

    void systemCalls(std::string_view call)
    {
        for (const std::size_t at : wordsIn(code_, call)) {
            const std::string_view qualifier = qualifierBefore(code_, at);
            if (!qualifier.empty() && qualifier != "::" && qualifier != "std")
                continue; // a member or a function of another scope
            if (qualifier.empty()) {
                // Called, not declared: what stands before is no return type.
                const std::size_t before = previousSignificant(code_, at);
                if (before != npos && (isIdentifierChar(code_[before]) || code_[before] == '&' || code_[before] == '*')
                    && wordBefore(code_, before + 1) != "return")
                    continue;
            }
            const auto [open, close] = bracketsAt(at + call.size());
            if (open == npos || close == npos || isParameterList(code_, open, close))
                continue;
            // Every system open names a path; a call without arguments is a
            // function of our own that happens to share the name.
            if (argumentsBetween(source_, code_, open, close).empty()
                || code_.substr(open, close - open).find("O_DIRECTORY") != npos)
                continue;
            report(at, std::string(call));
        }
    }

    std::string_view source_;
    std::string code_;
    std::vector<FileOpen> found_;
};

} // namespace

std::vector<FileOpen> fileOpensOfPaths(std::string_view source) { return OpenScan(source).run(); }

} // namespace pellowmar::test
