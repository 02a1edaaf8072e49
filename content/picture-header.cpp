#include "content/picture-header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace pellowmar {

namespace {

using Byte = unsigned char;

constexpr Byte pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t bigEndian32(const Byte* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

std::uint16_t bigEndian16(const Byte* bytes)
{
    return std::uint16_t((bytes[0] << 8) | bytes[1]);
}

// The signature, then IHDR as the first chunk: its length 13, its type, the
// width and the height. PNG allows sides from 1 to 2^31 - 1.
std::optional<PictureHeader> pngHeader(const Byte* bytes, std::size_t size)
{
    constexpr std::size_t headerEnd = 8 + 8 + 13;
    if (size < headerEnd || std::memcmp(bytes, pngSignature, 8) != 0)
        return std::nullopt;
    if (bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = bigEndian32(bytes + 16);
    const std::uint32_t height = bigEndian32(bytes + 20);
    constexpr std::uint32_t largestSide = 0x7FFFFFFF;
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        return std::nullopt;
    PictureHeader header;
    header.format = PictureFormat::png;
    header.width = width;
    header.height = height;
    return header;
}

// JPEG markers (the byte after 0xFF).
constexpr Byte startOfImage = 0xD8;
constexpr Byte endOfImage = 0xD9;
constexpr Byte startOfScan = 0xDA;
constexpr Byte temporary = 0x01;

bool isRestart(Byte marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// The frame headers: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool isFrameHeader(Byte marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Baseline, extended and progressive Huffman frames; lossless, hierarchical
// and arithmetic-coded ones are not what content comes in.
bool isKnownFrame(Byte marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// Where the entropy-coded data that starts at `at` ends: the first 0xFF of the
// marker that follows it. Inside the data, 0xFF is followed by a stuffed 0,
// by more 0xFF (fill) or by a restart marker, none of which ends it.
std::size_t endOfEntropyData(const Byte* bytes, std::size_t size, std::size_t at)
{
    while (at < size) {
        const void* found = std::memchr(bytes + at, 0xFF, size - at);
        if (!found)
            return size;
        const std::size_t mark = std::size_t(static_cast<const Byte*>(found) - bytes);
        std::size_t next = mark + 1;
        while (next < size && bytes[next] == 0xFF)
            ++next;
        if (next >= size)
            return size;
        if (bytes[next] != 0x00 && !isRestart(bytes[next]))
            return mark;
        at = next + 1;
    }
    return size;
}

std::int64_t blocksOf(std::int64_t samples, int factor, int largestFactor)
{
    const std::int64_t blocks = (samples * factor + largestFactor * 8 - 1) / (largestFactor * 8);
    // The decoder keeps whole sampling units of each component.
    return (blocks + factor - 1) / factor * factor;
}

// The frame header's segment: precision, height, width, components and three
// bytes for each component (its identifier, its horizontal and vertical
// sampling factors of 1 to 4, its quantisation table).
std::optional<PictureHeader> frameHeader(const Byte* segment, std::size_t size, bool progressive)
{
    if (size < 6)
        return std::nullopt;
    const int precision = segment[0];
    const std::uint16_t height = bigEndian16(segment + 1);
    const std::uint16_t width = bigEndian16(segment + 3);
    const int components = segment[5];
    // A height of 0 leaves it to a later DNL marker, which the decoder does
    // not read.
    if (precision != 8 || width == 0 || height == 0 || components == 0 || size != 6 + std::size_t(components) * 3)
        return std::nullopt;
    int largestAcross = 1;
    int largestDown = 1;
    for (int c = 0; c < components; ++c) {
        const int across = segment[6 + 3 * c + 1] >> 4;
        const int down = segment[6 + 3 * c + 1] & 0x0F;
        // Factors the decoder refuses.
        if (across < 1 || across > 4 || down < 1 || down > 4)
            return std::nullopt;
        largestAcross = std::max(largestAcross, across);
        largestDown = std::max(largestDown, down);
    }
    PictureHeader header;
    header.format = PictureFormat::jpeg;
    header.width = width;
    header.height = height;
    header.components = components;
    header.progressive = progressive;
    for (int c = 0; c < components; ++c) {
        const int across = segment[6 + 3 * c + 1] >> 4;
        const int down = segment[6 + 3 * c + 1] & 0x0F;
        header.coefficientBytes
            += blocksOf(width, across, largestAcross) * blocksOf(height, down, largestDown) * 64 * 2;
    }
    return header;
}

// The markers from the start of the image: segments up to the frame header,
// then the scans, each followed by its entropy-coded data, up to the end of
// the image. Only 0xFF may come where a marker is due; the decoder would skip
// other bytes there, but a file that has them is no picture a content tool
// wrote. A file cut short after its frame header ends where it is cut, as
// the decoder ends it.
std::optional<PictureHeader> jpegHeader(const Byte* bytes, std::size_t size)
{
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != startOfImage)
        return std::nullopt;
    std::optional<PictureHeader> header;
    int scans = 0;
    std::size_t at = 2;
    bool inScan = false;
    while (true) {
        if (inScan) {
            at = endOfEntropyData(bytes, size, at);
            inScan = false;
        }
        if (at >= size)
            break;
        if (bytes[at] != 0xFF)
            return std::nullopt;
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            break;
        const Byte marker = bytes[at++];
        if (marker == endOfImage)
            break;
        if (marker == 0x00 || marker == startOfImage)
            return std::nullopt;
        if (isRestart(marker) || marker == temporary)
            continue;
        if (size - at < 2)
            break;
        const std::size_t length = bigEndian16(bytes + at);
        if (length < 2)
            return std::nullopt;
        if (length > size - at)
            break;
        const Byte* segment = bytes + at + 2;
        at += length;
        if (isFrameHeader(marker)) {
            if (header || !isKnownFrame(marker))
                return std::nullopt;
            header = frameHeader(segment, length - 2, marker == 0xC2);
            if (!header)
                return std::nullopt;
        } else if (marker == startOfScan) {
            if (!header)
                return std::nullopt;
            ++scans;
            inScan = true;
        }
    }
    if (!header)
        return std::nullopt;
    header->scans = scans;
    return header;
}

} // namespace

std::optional<PictureHeader> readPictureHeader(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const Byte*>(bytes.data());
    if (bytes.size() >= 1 && data[0] == pngSignature[0])
        return pngHeader(data, bytes.size());
    return jpegHeader(data, bytes.size());
}

} // namespace pellowmar
