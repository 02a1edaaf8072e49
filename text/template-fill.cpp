// Filling a translated template with its arguments: plain "{N}" placeholders,
// counts that choose their words by the language's plural rules, and names
// joined to the word before them.
#include "text/copy.h"

#include "text/name-composition.h"
#include "text/plural-category.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace pellowmar {

namespace {

// Plural blocks may nest (a count inside the branch of another), but only this
// deep: text from outside the tables cannot make the filling recurse without
// end.
constexpr int maxPluralDepth = 4;

struct ArgumentIndex {
    std::size_t index = 0;
    bool fits = true;   // false when the digits overflow
    std::size_t end = 0; // just after the digits
};

// The decimal digits after the brace at `brace`, if there are any.
std::optional<ArgumentIndex> readIndex(std::string_view text, std::size_t brace)
{
    ArgumentIndex read;
    std::size_t position = brace + 1;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        const auto digit = static_cast<std::size_t>(text[position] - '0');
        if (read.index > (std::numeric_limits<std::size_t>::max() - digit) / 10)
            read.fits = false;
        else
            read.index = read.index * 10 + digit;
        ++position;
    }
    if (position == brace + 1 || position >= text.size())
        return std::nullopt;
    read.end = position;
    return read;
}

struct PluralBlock {
    std::vector<std::pair<std::string_view, std::string_view>> branches; // selector, words
    std::size_t end = 0;                                                 // just after the closing brace
};

std::size_t skipSpaces(std::string_view text, std::size_t position)
{
    while (position < text.size() && text[position] == ' ')
        ++position;
    return position;
}

// ", plural, one {...} other {...}}" from `position`, just after the index.
std::optional<PluralBlock> readPluralBlock(std::string_view text, std::size_t position)
{
    constexpr std::string_view keyword = "plural";
    if (text[position] != ',')
        return std::nullopt;
    position = skipSpaces(text, position + 1);
    if (text.substr(position, keyword.size()) != keyword)
        return std::nullopt;
    position = skipSpaces(text, position + keyword.size());
    if (position >= text.size() || text[position] != ',')
        return std::nullopt;
    ++position;
    PluralBlock block;
    while (true) {
        position = skipSpaces(text, position);
        if (position >= text.size())
            return std::nullopt;
        if (text[position] == '}') {
            block.end = position + 1;
            return block.branches.empty() ? std::nullopt : std::optional(std::move(block));
        }
        const std::size_t selectorStart = position;
        while (position < text.size() && text[position] != ' ' && text[position] != '{' && text[position] != '}')
            ++position;
        const std::string_view selector = text.substr(selectorStart, position - selectorStart);
        position = skipSpaces(text, position);
        if (selector.empty() || position >= text.size() || text[position] != '{')
            return std::nullopt;
        const std::size_t wordsStart = position + 1;
        int depth = 1;
        for (++position; position < text.size() && depth > 0; ++position) {
            if (text[position] == '{')
                ++depth;
            else if (text[position] == '}')
                --depth;
        }
        if (depth > 0)
            return std::nullopt;
        block.branches.emplace_back(selector, text.substr(wordsStart, position - 1 - wordsStart));
    }
}

std::optional<std::int64_t> countOf(std::string_view argument)
{
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), count);
    if (error != std::errc() || end != argument.data() + argument.size())
        return std::nullopt;
    return count;
}

// The words of the branch for `argument`: an exact "=N" match, else the
// count's plural category, else "other". An argument that is not a whole
// number takes "other".
std::optional<std::string_view> chooseBranch(const PluralBlock& block, std::string_view argument, UILanguage language)
{
    const std::optional<std::int64_t> count = countOf(argument);
    if (count) {
        const std::string exact = "=" + std::to_string(*count);
        for (const auto& [selector, words] : block.branches)
            if (selector == exact)
                return words;
    }
    const std::string category = count ? pluralCategory(language, *count) : "other";
    for (const std::string_view wanted : {std::string_view(category), std::string_view("other")})
        for (const auto& [selector, words] : block.branches)
            if (selector == wanted)
                return words;
    return std::nullopt;
}

// The branch's words with each "#" outside a nested block replaced by the
// count; a nested block keeps its own "#".
std::string withCount(std::string_view words, std::string_view count)
{
    std::string replaced;
    int depth = 0;
    for (const char c : words) {
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        if (c == '#' && depth == 0)
            replaced += count;
        else
            replaced += c;
    }
    return replaced;
}

std::string fillText(std::string_view text, const std::vector<std::string>& arguments, UILanguage language, int depth)
{
    std::string filled;
    filled.reserve(text.size());
    std::size_t copiedUpTo = 0;
    std::size_t position = 0;
    while ((position = text.find('{', position)) != std::string_view::npos) {
        const std::optional<ArgumentIndex> read = readIndex(text, position);
        if (!read) {
            ++position;
            continue;
        }
        const bool named = read->fits && read->index < arguments.size();
        if (text[read->end] == '}') {
            if (named) {
                filled.append(text.substr(copiedUpTo, position - copiedUpTo));
                appendComposedName(filled, arguments[read->index], language);
                copiedUpTo = read->end + 1;
            }
            position = read->end + 1;
            continue;
        }
        const std::optional<PluralBlock> block
            = depth < maxPluralDepth ? readPluralBlock(text, read->end) : std::nullopt;
        const std::optional<std::string_view> words
            = block && named ? chooseBranch(*block, arguments[read->index], language) : std::nullopt;
        if (!words) {
            ++position;
            continue;
        }
        filled.append(text.substr(copiedUpTo, position - copiedUpTo));
        filled += fillText(withCount(*words, arguments[read->index]), arguments, language, depth + 1);
        copiedUpTo = block->end;
        position = block->end;
    }
    filled.append(text.substr(copiedUpTo));
    return filled;
}

} // namespace

std::string Copy::fill(std::string_view templateText, const std::vector<std::string>& arguments, UILanguage language)
{
    return fillText(templateText, arguments, language, 0);
}

} // namespace pellowmar
