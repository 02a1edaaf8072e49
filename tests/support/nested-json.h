#pragma once
// JSON texts shaped for the limits every text read from outside is held to
// (base/json.h): arrays nested deep, and members no record reads.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellowmar::test {

// `depth` arrays inside one another.
inline std::string nestedArrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// `count` copies of `value` in one array.
inline std::string arrayOf(std::string_view value, std::size_t count)
{
    std::string text = "[";
    text.reserve(count * (value.size() + 1) + 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += value;
    }
    return text + "]";
}

// The JSON object `object` with a first member "unread", which no record
// reads, holding `value`.
inline std::string withUnreadMember(std::string_view object, std::string_view value)
{
    const std::size_t open = object.find('{');
    if (open == std::string_view::npos)
        throw std::invalid_argument("not a JSON object");
    const std::string_view rest = object.substr(open + 1);
    const bool empty = rest.find_first_not_of(" \t\r\n") != std::string_view::npos
        && rest[rest.find_first_not_of(" \t\r\n")] == '}';
    return std::string(object.substr(0, open + 1)) + "\"unread\":" + std::string(value) + (empty ? "" : ",")
        + std::string(rest);
}

} // namespace pellowmar::test
