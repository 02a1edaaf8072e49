/*
 * Encodes and decodes standard base64. Each 3 bytes become a 24-bit number that is split into four
 * 6-bit indexes into the alphabet. The decoder runs the same packing in reverse, group by group.
 */
#include "base/base64.h"

namespace pellowmar {

namespace {
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string base64Encode(const Bytes& bytes)
{
    std::string text;
    // Every started group of 3 bytes takes 4 characters; for example, 2 bytes reserve (2+2)/3*4 =
    // 4.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Worked example: bytes 0x4D 0x61 0x6E give n = 0x4D616E, whose four 6-bit slices are 19,
        // 22, 5 and 46, that is "TWFu".
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.push_back(alphabet[(n >> 6) & 63]);
        text.push_back(alphabet[n & 63]);
    }
    // A tail of 1 or 2 bytes is zero-filled on the right; "=" marks each missing character. For
    // example, 0x4D 0x61 gives n = 0x4D6100 and "TWE=".
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t n = bytes[i] << 16;
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.append("==");
    } else if (rest == 2) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text.push_back(alphabet[(n >> 18) & 63]);
        text.push_back(alphabet[(n >> 12) & 63]);
        text.push_back(alphabet[(n >> 6) & 63]);
        text.push_back('=');
    }
    return text;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    // Padded input always comes in whole groups of 4, so any other length is refused before any
    // work is done.
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // "=" is accepted only in the third or fourth place of the final group; anywhere else
            // it reaches decodeChar and is refused.
            if (c == '=' && last && j >= 2) {
                ++padding;
                values[j] = 0;
                continue;
            }
            if (padding > 0)
                return std::nullopt; // data after padding
            values[j] = decodeChar(c);
            if (values[j] < 0)
                return std::nullopt;
        }
        // Padded places count as 0, so the number holds only the real bits; one "=" drops the last
        // byte and two drop the last two.
        const std::uint32_t n = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        bytes.push_back(static_cast<std::uint8_t>(n >> 16));
        // With two "=" the group carries 12 bits, enough for a single byte only.
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(n >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(n));
    }
    return bytes;
}

} // namespace pellowmar
