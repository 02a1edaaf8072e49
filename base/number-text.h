#pragma once
// Numbers written as text, read by the same rules everywhere.
#include <cstdint>
#include <optional>
#include <string_view>

namespace pellowmar {

// A base-10 integer: one optional "+" or "-" and at least one ASCII digit,
// nothing else (no blanks). A value outside the signed 64-bit range is no
// integer.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// The value of one hexadecimal digit (either case), or -1.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace pellowmar
