#include "tests/content/picture-fixtures.h"

#include "tests/stage/png-builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace pellowmar::test {

namespace {

std::string bigEndian16(int value)
{
    return {char((value >> 8) & 0xFF), char(value & 0xFF)};
}

std::string segment(std::uint8_t marker, const std::string& data)
{
    return std::string {char(0xFF), char(marker)} + bigEndian16(int(data.size()) + 2) + data;
}

// One Huffman table with a single 1-bit code for `symbol`: the zeros the
// decoder fills in read as that symbol over and over.
std::string oneCodeTable(std::uint8_t tableClass, std::uint8_t symbol)
{
    std::string counts(16, '\0');
    counts[0] = 1;
    return std::string {char(tableClass << 4)} + counts + std::string {char(symbol)};
}

std::string scan(int firstComponent, int components, int spectralStart, int spectralEnd)
{
    std::string data {char(components)};
    for (int c = 0; c < components; ++c)
        data += std::string {char(firstComponent + c), 0};
    data += std::string {char(spectralStart), char(spectralEnd), 0};
    return segment(0xDA, data);
}

} // namespace

std::string zeroPng(
    std::uint32_t width, std::uint32_t height, std::size_t zeroBytes, std::uint8_t depth, std::uint8_t colour)
{
    return pngSignature() + pngChunk("IHDR", ihdrData(width, height, depth, colour))
        + pngChunk("IDAT", deflate(std::string(zeroBytes, '\0'), 9)) + pngChunk("IEND", "");
}

std::string rampPng(std::uint32_t side, int depth)
{
    const std::size_t sampleBytes = std::size_t(depth) / 8;
    const std::uint32_t largest = (1u << depth) - 1;
    // The value of channel c at (x, y), each ramp spanning the side once.
    const auto value = [side, largest](std::uint32_t x, std::uint32_t y, int c) -> std::uint32_t {
        switch (c) {
        case 0:
            return std::uint32_t(std::uint64_t(x) * largest / side);
        case 1:
            return std::uint32_t(std::uint64_t(y) * largest / side);
        case 2:
            return std::uint32_t(std::uint64_t(side - 1 - x) * largest / side);
        default:
            return largest - std::uint32_t(std::uint64_t(y) * largest / (2 * side));
        }
    };
    const auto put = [depth](std::uint8_t* at, std::uint32_t v) {
        if (depth == 16) {
            at[0] = std::uint8_t(v >> 8);
            at[1] = std::uint8_t(v);
        } else {
            at[0] = std::uint8_t(v);
        }
    };
    // Each row filtered by Sub: the first pixel as it is, then each sample
    // less the one to its left. Red, blue and alpha do not change down a
    // row, green not across one, so the differences are the same in every
    // row; they are worked out once, from the first two pixels of row 0 and
    // the exact ramps beyond.
    const std::size_t pixelBytes = 4 * sampleBytes;
    std::vector<std::uint8_t> filtered(1 + side * pixelBytes, 0);
    filtered[0] = 1;
    std::vector<std::uint8_t> previous(pixelBytes);
    std::vector<std::uint8_t> current(pixelBytes);
    for (std::uint32_t x = 0; x < side; ++x) {
        for (int c = 0; c < 4; ++c)
            put(current.data() + c * sampleBytes, value(x, 0, c));
        for (std::size_t i = 0; i < pixelBytes; ++i)
            filtered[1 + x * pixelBytes + i] = std::uint8_t(current[i] - (x == 0 ? 0 : previous[i]));
        previous = current;
    }
    return streamedPng(side, side, PngFormat {std::uint8_t(depth), 6},
        [&](std::uint32_t y, std::uint8_t* scanline) {
            std::copy(filtered.begin(), filtered.end(), scanline);
            // Green is the one sample that changes down the picture: the first
            // pixel's is the row's own, and every pixel's difference to its
            // left is 0 already.
            put(scanline + 1 + sampleBytes, value(0, y, 1));
            // Alpha too.
            put(scanline + 1 + 3 * sampleBytes, value(0, y, 3));
        });
}

std::string blankPng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour, bool interlaced)
{
    const int channels = colour == 6 ? 4 : colour == 2 ? 3 : colour == 4 ? 2 : 1;
    const std::uint64_t pixelBits = std::uint64_t(channels) * depth;
    // The scanlines of each pass: x start, y start, x step, y step; one pass
    // over every pixel for a plain picture.
    struct Pass {
        std::uint32_t x, y, stepX, stepY;
    };
    static constexpr Pass adam7[] = {
        {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static constexpr Pass plain[] = {{0, 0, 1, 1}};
    std::uint64_t rowBytes = 0;
    for (const Pass& pass : interlaced ? std::vector<Pass>(std::begin(adam7), std::end(adam7))
                                       : std::vector<Pass>(std::begin(plain), std::end(plain))) {
        const std::uint64_t columns = width > pass.x ? (width - pass.x + pass.stepX - 1) / pass.stepX : 0;
        const std::uint64_t rows = height > pass.y ? (height - pass.y + pass.stepY - 1) / pass.stepY : 0;
        if (columns > 0)
            rowBytes += rows * (1 + (columns * pixelBits + 7) / 8);
    }

    z_stream stream {};
    if (deflateInit(&stream, 9) != Z_OK)
        throw std::runtime_error("deflateInit");
    const std::vector<std::uint8_t> zeros(std::size_t(1) << 20, 0);
    std::vector<std::uint8_t> out(std::size_t(1) << 16);
    std::string compressed;
    for (std::uint64_t left = rowBytes;;) {
        const std::size_t piece = std::size_t(std::min<std::uint64_t>(left, zeros.size()));
        left -= piece;
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (left == 0)
            break;
    }
    deflateEnd(&stream);
    return pngSignature() + pngChunk("IHDR", ihdrData(width, height, depth, colour, interlaced ? 1 : 0))
        + pngChunk("IDAT", compressed) + pngChunk("IEND", "");
}

std::string emptyJpeg(const JpegShape& shape)
{
    std::string file {char(0xFF), char(0xD8)};
    file += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame {char(shape.precision)};
    frame += bigEndian16(shape.height) + bigEndian16(shape.width) + std::string {char(shape.components)};
    for (int c = 0; c < shape.components; ++c)
        frame += std::string {char(c + 1), char(c == 0 ? shape.firstSampling : shape.otherSampling), 0};
    file += segment(shape.frame, frame);
    // Difference 0 for every DC coefficient; for the AC bands a run of
    // 16,384 empty blocks.
    file += segment(0xC4, oneCodeTable(0, 0x00));
    file += segment(0xC4, oneCodeTable(1, 0xE0));
    const bool progressive = shape.frame == 0xC2;
    file += scan(1, shape.components, 0, progressive ? 0 : 63);
    for (int i = 0; i < shape.moreScans; ++i)
        file += progressive ? scan(1 + i % shape.components, 1, 1, 63) : scan(1, shape.components, 0, 63);
    return file + std::string {char(0xFF), char(0xD9)};
}

std::string jpegWithComments(const std::string& jpeg, std::size_t commentBytes)
{
    std::string comments;
    for (std::size_t left = commentBytes; left > 0;) {
        const std::size_t taken = std::min<std::size_t>(left, 65533);
        comments += segment(0xFE, std::string(taken, 'c'));
        left -= taken;
    }
    return jpeg.substr(0, 2) + comments + jpeg.substr(2);
}

std::string paddedJpeg(const std::string& jpeg, std::size_t size)
{
    constexpr std::size_t largestSegment = 4 + 65533;
    std::string padding;
    padding.reserve(size - jpeg.size());
    std::size_t left = size - jpeg.size();
    while (left > 0) {
        std::size_t taken = std::min(left, largestSegment);
        // None is left shorter than a segment's marker and length.
        if (left > taken && left - taken < 4)
            taken -= 4;
        padding += segment(0xEF, std::string(taken - 4, ' '));
        left -= taken;
    }
    return jpeg.substr(0, 2) + padding + jpeg.substr(2);
}

} // namespace pellowmar::test
