// Filling a translated template with its arguments: plain "{N}" placeholders,
// counts that choose their words by the language's plural rules, and names
// joined to the word before them.
#include "text/copy.h"

#include "text/name-composition.h"
#include "text/plural-category.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace pellowmar {

namespace {

// Plural blocks of a translated template may nest (a count inside the branch
// of another), but only this deep. Only the template's own blocks are ever
// entered: an argument is inserted, never filled.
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

// The words of the branch for `value`: an exact "=N" match, else the count's
// plural category, else "other". A value that is not a whole number takes
// "other".
std::optional<std::string_view> chooseBranch(const PluralBlock& block, std::string_view value, UILanguage language)
{
    const std::optional<std::int64_t> count = countOf(value);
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

// The text filled so far. Arguments are appended to it and never read again
// as template text, so whatever an argument holds ("{0}", "#", a whole plural
// block) shows as written; and the whole is held to `maxComposedTextSize`: a
// text that would grow beyond it ends with "…" where it reached it.
class FilledText {
public:
    explicit FilledText(std::size_t reserve) { text_.reserve(std::min(reserve, Copy::maxComposedTextSize)); }

    bool full() const { return full_; }

    void append(std::string_view piece)
    {
        if (full_)
            return;
        if (piece.size() > Copy::maxComposedTextSize)
            piece = piece.substr(0, Copy::maxComposedTextSize);
        text_.append(piece);
        holdToLimit();
    }

    void appendName(std::string_view name, UILanguage language)
    {
        if (full_)
            return;
        if (name.size() > Copy::maxComposedTextSize)
            name = name.substr(0, Copy::maxComposedTextSize);
        appendComposedName(text_, name, language);
        holdToLimit();
    }

    std::string take() { return std::move(text_); }

private:
    void holdToLimit()
    {
        constexpr std::string_view ellipsis = "\u2026";
        if (text_.size() <= Copy::maxComposedTextSize)
            return;
        text_.resize(Copy::maxComposedTextSize - ellipsis.size());
        // Drop a character the cut went through.
        std::size_t lead = text_.size();
        while (lead > 0 && (static_cast<unsigned char>(text_[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(text_[lead - 1]);
            const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (lead - 1 + length > text_.size())
                text_.resize(lead - 1);
        }
        text_.append(ellipsis);
        full_ = true;
    }

    std::string text_;
    bool full_ = false;
};

struct Arguments {
    const std::vector<std::string>& values; // as the code gave them; a count chooses its branch by these
    const std::vector<std::string>& shown;  // as the language shows them; these are inserted
    UILanguage language;
};

// Fills `text`, a piece of the translated template, into `filled`. Inside the
// branch of a plural block `count` is the shown count that stands for each "#"
// of the branch's own words (not of a block nested in them, which has its
// own). Only the template is read as template text; the arguments are only
// ever appended.
void fillText(FilledText& filled, std::string_view text, const Arguments& arguments, int depth,
    const std::string* count)
{
    int literalBraces = 0; // braces of the words that open no placeholder or block
    std::size_t copiedUpTo = 0;
    auto copyUpTo = [&](std::size_t position) {
        filled.append(text.substr(copiedUpTo, position - copiedUpTo));
    };
    for (std::size_t position = 0; position < text.size() && !filled.full();) {
        const char c = text[position];
        if (c == '#' && count && literalBraces == 0) {
            copyUpTo(position);
            filled.append(*count);
            copiedUpTo = ++position;
            continue;
        }
        if (c == '}') {
            literalBraces = std::max(0, literalBraces - 1);
            ++position;
            continue;
        }
        if (c != '{') {
            ++position;
            continue;
        }
        const std::optional<ArgumentIndex> read = readIndex(text, position);
        const bool named = read && read->fits && read->index < arguments.shown.size();
        if (read && text[read->end] == '}') {
            if (named) {
                copyUpTo(position);
                filled.appendName(arguments.shown[read->index], arguments.language);
                copiedUpTo = read->end + 1;
            }
            position = read->end + 1;
            continue;
        }
        const std::optional<PluralBlock> block
            = read && depth < maxPluralDepth ? readPluralBlock(text, read->end) : std::nullopt;
        const std::optional<std::string_view> words = block && named
            ? chooseBranch(*block, arguments.values[read->index], arguments.language)
            : std::nullopt;
        if (!words) {
            ++literalBraces;
            ++position;
            continue;
        }
        copyUpTo(position);
        fillText(filled, *words, arguments, depth + 1, &arguments.shown[read->index]);
        copiedUpTo = position = block->end;
    }
    copyUpTo(text.size());
}

} // namespace

std::string Copy::fill(std::string_view templateText, const std::vector<std::string>& arguments, UILanguage language)
{
    return fill(templateText, arguments, arguments, language);
}

std::string Copy::fill(std::string_view templateText, const std::vector<std::string>& values,
    const std::vector<std::string>& shown, UILanguage language)
{
    if (values.size() != shown.size())
        return fill(templateText, shown, language);
    FilledText filled(templateText.size());
    fillText(filled, templateText, Arguments {values, shown, language}, 0, nullptr);
    return filled.take();
}

} // namespace pellowmar
