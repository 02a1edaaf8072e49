#include "base/warning-log.h"

#include <algorithm>
#include <cstdio>

namespace pellowmar {

void logWarning(std::string_view area, std::string_view message)
{
    std::string line = "pellowmar.";
    line += area;
    line += ": ";
    line += message;
    line += '\n';
    // One write per line: stdio locks the stream for each call.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string logExcerpt(std::string_view text, std::size_t maxBytes)
{
    std::size_t end = std::min(text.size(), maxBytes);
    // Back to the first byte of a UTF-8 character.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    std::string excerpt;
    excerpt.reserve(end + 3);
    for (const char c : text.substr(0, end)) {
        const auto byte = static_cast<unsigned char>(c);
        excerpt += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    if (end < text.size())
        excerpt += "…";
    return excerpt;
}

} // namespace pellowmar
