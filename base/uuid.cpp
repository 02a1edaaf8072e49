/*
 * Makes, reads and writes 16-byte identifiers: random draws bytes from a per-thread random_device,
 * parse reads the grouped hex text back into bytes, and toString writes them as upper-case hex.
 */
#include "base/uuid.h"

#include "base/number-text.h"

#include <random>

namespace pellowmar {

namespace {
constexpr bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }
} // namespace

Uuid Uuid::random()
{
    static thread_local std::random_device device;
    std::array<std::uint8_t, 16> bytes {};
    // Four 32-bit draws fill the 16 bytes, each word's lowest byte first.
    for (std::size_t i = 0; i < 16; i += 4) {
        const std::uint32_t value = device();
        for (std::size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
    }
    // Bytes 6 and 8 then get the version 4 nibble and the variant bits 10.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes {};
    std::size_t byte = 0;
    // The dashes fall between groups of even length, so each hex pair starts right after a dash or
    // a pair, and 32 digits fill all 16 bytes.
    for (std::size_t i = 0; i < 36;) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1))
            return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives hex groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

} // namespace pellowmar
