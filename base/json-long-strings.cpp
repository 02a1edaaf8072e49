#include "base/json-long-strings.h"

#include "base/json-value-builder.h"
#include "base/number-text.h"
#include "base/uuid.h"
#include "base/work-cancellation.h"

#include <cstdint>
#include <cstring>

namespace pellowmar::detail {

namespace {

// The four hexadecimal digits at `at`, or -1.
int codePointAt(std::string_view raw, std::size_t at)
{
    if (at + 4 > raw.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigitValue(raw[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void appendUtf8(std::string& out, int codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(char(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(char(0xC0 | (codePoint >> 6)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(char(0xE0 | (codePoint >> 12)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (codePoint >> 18)));
        out.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}

bool inRange(std::string_view raw, std::size_t at, unsigned char low, unsigned char high)
{
    if (at >= raw.size())
        return false;
    const auto byte = static_cast<unsigned char>(raw[at]);
    return byte >= low && byte <= high;
}

// The length of the UTF-8 sequence at `at`, as the JSON library accepts
// sequences (well formed, no surrogates, nothing above U+10FFFF), or 0.
std::size_t sequenceAt(std::string_view raw, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(raw[at]);
    if (lead >= 0xC2 && lead <= 0xDF)
        return inRange(raw, at + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(raw, at + 1, low, high) && inRange(raw, at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(raw, at + 1, low, high) && inRange(raw, at + 2, 0x80, 0xBF) && inRange(raw, at + 3, 0x80, 0xBF)
            ? 4
            : 0;
    }
    return 0;
}

// Where the run of plain ASCII characters (neither control characters nor
// backslashes nor beyond ASCII) that begins at `at` ends, to a multiple of
// eight characters.
std::size_t plainRun(std::string_view raw, std::size_t at)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (at + 8 <= raw.size()) {
        std::uint64_t word;
        std::memcpy(&word, raw.data() + at, 8);
        // A byte below 0x20, a byte at or above 0x80, or a backslash.
        const std::uint64_t below = (word - ones * 0x20) & ~word & highs;
        const std::uint64_t backslash = word ^ (ones * '\\');
        const std::uint64_t isBackslash = (backslash - ones) & ~backslash & highs;
        if ((below | (word & highs) | isBackslash) != 0)
            break;
        at += 8;
    }
    return at;
}

// The string a literal's characters between its quotes stand for, by the JSON
// library's rules; no value where the library refuses them.
std::optional<std::string> decoded(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    std::size_t at = 0;
    while (at < raw.size()) {
        // A run of characters that stand for themselves goes over at once,
        // eight plain ASCII characters at a time where it can.
        std::size_t end = plainRun(raw, at);
        while (end < raw.size()) {
            const auto byte = static_cast<unsigned char>(raw[end]);
            if (byte == '\\' || byte < 0x20)
                break;
            if (byte < 0x80) {
                ++end;
                continue;
            }
            const std::size_t length = sequenceAt(raw, end);
            if (length == 0)
                return std::nullopt;
            end += length;
        }
        out.append(raw.data() + at, end - at);
        at = end;
        if (at == raw.size())
            break;
        if (raw[at] != '\\' || at + 1 == raw.size())
            return std::nullopt;
        const char escaped = raw[at + 1];
        at += 2;
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            out.push_back(escaped);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            int codePoint = codePointAt(raw, at);
            if (codePoint < 0)
                return std::nullopt;
            at += 4;
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                // A high surrogate, which a low one must follow.
                if (at + 2 > raw.size() || raw[at] != '\\' || raw[at + 1] != 'u')
                    return std::nullopt;
                const int low = codePointAt(raw, at + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return std::nullopt;
                at += 6;
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(out, codePoint);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Where the literal that opens at `open` (its quote) closes (its quote), or
// npos when the text ends first: the first quote after it that is not
// escaped, that is, not after an odd run of backslashes.
std::size_t closingQuote(std::string_view text, std::size_t open)
{
    std::size_t at = open + 1;
    for (;;) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos)
            return quote;
        std::size_t backslashes = 0;
        while (quote - backslashes > open + 1 && text[quote - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quote;
        at = quote + 1;
    }
}

} // namespace

std::optional<LongStrings> LongStrings::takeOut(std::string_view text)
{
    std::optional<LongStrings> taken;
    std::size_t copied = 0;
    std::size_t at = 0;
    for (;;) {
        // Outside strings a quote always opens one.
        const std::size_t open = text.find('"', at);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = closingQuote(text, open);
        if (close == std::string_view::npos)
            break;
        at = close + 1;
        if (close - open - 1 <= longLiteralBytes)
            continue;
        throwIfWorkCancelled();
        std::optional<std::string> value = decoded(text.substr(open + 1, close - open - 1));
        if (!value)
            continue;
        if (!taken) {
            taken.emplace();
            // A random mark, made anew for each text until the text does
            // not hold it: a literal of the text that decodes to a stand-in
            // would have to be made for this one parse.
            std::string mark;
            do {
                mark = Uuid::random().toString();
            } while (text.find(mark) != std::string_view::npos);
            taken->mark_ = std::string(1, '\0') + mark + ":";
            // Never more than the text: each stand-in is far shorter than
            // the literal it stands for. Reserved whole, it never grows.
            taken->text_.reserve(text.size());
        }
        taken->text_.append(text.substr(copied, open - copied));
        taken->text_ += "\"\\u0000" + taken->mark_.substr(1) + std::to_string(taken->strings_.size()) + "\"";
        taken->strings_.push_back(std::move(*value));
        copied = close + 1;
    }
    if (taken)
        taken->text_.append(text.substr(copied));
    return taken;
}

std::size_t LongStrings::heldBeyondStrings() const
{
    return heapOf(text_) + heapBlock(strings_.capacity() * sizeof(std::string));
}

std::optional<std::size_t> LongStrings::indexOf(const std::string& value) const
{
    if (value.size() <= mark_.size() || value.compare(0, mark_.size(), mark_) != 0)
        return std::nullopt;
    return std::stoul(value.substr(mark_.size()));
}

bool LongStrings::putBack(std::string& value)
{
    const std::optional<std::size_t> index = indexOf(value);
    if (!index)
        return false;
    value = std::move(strings_.at(*index));
    return true;
}

const std::string* LongStrings::standsFor(const std::string& value) const
{
    const std::optional<std::size_t> index = indexOf(value);
    return index ? &strings_.at(*index) : nullptr;
}

} // namespace pellowmar::detail
