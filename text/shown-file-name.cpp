#include "text/shown-file-name.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace pellowmar {

namespace {

constexpr UChar32 replacement = 0xFFFD;

// Characters that, shown inside a sentence, break its line or reorder what
// follows: the C0 and C1 controls and DEL, the line and paragraph separators,
// and the bidirectional marks, embeddings, overrides and isolates.
bool changesTheTextAround(UChar32 c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E
        || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void append(std::string& text, UChar32 c)
{
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, c, failed);
    if (!failed)
        text.append(bytes, static_cast<std::size_t>(length));
}

} // namespace

std::string shownFileName(std::string_view name, std::size_t maxCharacters)
{
    if (maxCharacters == 0)
        return {};
    std::string shown;
    shown.reserve(std::min(name.size(), maxCharacters * U8_MAX_LENGTH));
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(name.size(), INT32_MAX));
    std::size_t characters = 0;
    for (int32_t i = 0; i < length;) {
        if (characters + 1 == maxCharacters) {
            // One character is left: the last one if it ends the name, else
            // the mark that it goes on.
            UChar32 last;
            int32_t next = i;
            U8_NEXT(bytes, next, length, last);
            if (next < length) {
                shown += "…";
                return shown;
            }
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        append(shown, c < 0 || changesTheTextAround(c) ? replacement : c);
        ++characters;
    }
    return shown;
}

} // namespace pellowmar
