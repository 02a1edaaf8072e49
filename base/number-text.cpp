/*
 * Checks the sign and digits by hand, then lets std::from_chars read the value with its sign, so a
 * number beyond 64 bits fails rather than wraps.
 */
#include "base/number-text.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace pellowmar {

std::optional<std::int64_t> decimalInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign, an empty text or any non-digit fails here, because std::from_chars takes no
    // leading "+".
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parsed with its sign so that the most negative value still fits.
    std::string signedText = negative ? "-" : "";
    signedText.append(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // "9223372036854775808" is out of range and fails, while "-9223372036854775808" fits.
    if (error != std::errc() || end != signedText.data() + signedText.size())
        return std::nullopt;
    return value;
}

} // namespace pellowmar
