// Feeds arbitrary bytes to the sprite sheet decoder. The expected size is taken
// from the bytes where a header would stand, so that well-formed starts reach
// the image data. Each input is decoded as it is, and with every chunk's CRC
// made right, so that mutations get past the checksums into the inflater and
// the row filters; the latter once more expecting a size that is not the
// file's own (the last byte picks how far off), which must never decode.
// Whatever the bytes, the decoder must only ever report a SpritePNGError.
#include "stage/sprite-png-decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

std::uint32_t bigEndian(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Rewrites the CRC of every whole chunk after the signature.
std::vector<std::uint8_t> withRightCrcs(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint64_t length = bigEndian(bytes.data() + at);
        if (length > bytes.size() - at - 12)
            break;
        const std::uint32_t crc = crc32(0L, bytes.data() + at + 4, uInt(length + 4));
        std::uint8_t* out = bytes.data() + at + 8 + length;
        out[0] = std::uint8_t(crc >> 24);
        out[1] = std::uint8_t(crc >> 16);
        out[2] = std::uint8_t(crc >> 8);
        out[3] = std::uint8_t(crc);
        at += 12 + length;
    }
    return bytes;
}

struct Size {
    std::int64_t width = 1;
    std::int64_t height = 1;
};

// The size the header claims, where a header would stand.
Size headerSize(const std::uint8_t* data, std::size_t size)
{
    if (size < 24)
        return {};
    return {bigEndian(data + 16), bigEndian(data + 20)};
}

// A size off the header's by -3 to 4 pixels each way, never the same.
Size foreignSize(const std::uint8_t* data, std::size_t size)
{
    const Size own = headerSize(data, size);
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    std::int64_t dx = (pick & 7) - 3;
    const std::int64_t dy = ((pick >> 3) & 7) - 3;
    if (dx == 0 && dy == 0)
        dx = 1;
    return {own.width + dx, own.height + dy};
}

int decodeOnce(const std::uint8_t* data, std::size_t size, Size expected, bool ownSize)
{
    const std::int64_t width = expected.width;
    const std::int64_t height = expected.height;
    pellowmar::PngBytesSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    std::uint64_t sum = 0;
    std::uint32_t expectedRow = 0;
    try {
        pellowmar::decodePNG(source, width, height, [&](std::uint32_t row, const std::uint8_t* bytes) {
            if (row != expectedRow++)
                __builtin_trap();
            // Touch both ends of the row so that a short buffer shows up.
            sum += bytes[0] + bytes[std::size_t(width) * 4 - 1];
        });
        if (expectedRow != height || !ownSize)
            __builtin_trap();
    } catch (const pellowmar::SpritePNGError&) {
    }
    return sum == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodeOnce(data, size, headerSize(data, size), true);
    const std::vector<std::uint8_t> fixed = withRightCrcs(data, size);
    decodeOnce(fixed.data(), fixed.size(), headerSize(fixed.data(), fixed.size()), true);
    decodeOnce(fixed.data(), fixed.size(), foreignSize(fixed.data(), fixed.size()), false);
    return 0;
}
