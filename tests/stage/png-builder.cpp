/*
 * Builds PNG byte strings for tests. Each chunk is length, type, data and a CRC, computed by zlib
 * or chosen by the caller. Pixel rows get a filter byte and one of PNG's five predictors, are
 * deflated, and go into IDAT between IHDR and IEND. buildPng writes 8-bit RGBA, buildPngOf packs
 * samples at any depth and colour type (optionally as Adam7 passes), and streamedPng deflates rows
 * as a callback produces them. The chunk helpers are public so tests can splice in their own
 * chunks or wrong CRCs.
 */
#include "png-builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace pellowmar::test {

std::string bigEndian32(std::uint32_t value)
{
    // Most significant byte first; each char cast keeps only the low 8 bits of its shift, so
    // 0x01020304 gives bytes 01 02 03 04.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string pngChunkWithCrc(const std::string& type, const std::string& data, std::uint32_t crc)
{
    // The length counts only the data, not the type or CRC; the CRC is written as given, so a test
    // can make it wrong.
    return bigEndian32(std::uint32_t(data.size())) + type + data + bigEndian32(crc);
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
    // The CRC covers type and data but not the length field, starting from zlib's initial value 0.
    const auto crc = std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    return pngChunkWithCrc(type, data, crc);
}

std::string pngSignature()
{
    return std::string("\x89PNG\r\n\x1a\n", 8);
}

std::string ihdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour,
    std::uint8_t interlace)
{
    // The two zero bytes are the compression and filter methods; the data is always 13 bytes.
    return bigEndian32(width) + bigEndian32(height) + std::string {char(depth), char(colour), 0, 0, char(interlace)};
}

RgbaPixels RgbaPixels::noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
    // The size is computed in size_t so width * height * 4 cannot wrap in 32 bits.
    RgbaPixels p {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    std::mt19937 random(seed);
    for (auto& b : p.bytes)
        b = std::uint8_t(random());
    return p;
}

RgbaPixels RgbaPixels::gradient(std::uint32_t width, std::uint32_t height)
{
    RgbaPixels p {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* px = p.pixel(x, y);
            // Channels wrap through the uint8_t cast; at x = 40, y = 5 red is 285, stored as 29.
            px[0] = std::uint8_t(x * 7 + y);
            px[1] = std::uint8_t(y * 3);
            px[2] = std::uint8_t(x ^ y);
            px[3] = std::uint8_t(255 - (x + y) % 256);
        }
    return p;
}

namespace {
std::uint8_t paeth(int a, int b, int c)
{
    // Chooses whichever neighbour is nearest p, with ties going to a and then b; a = 10, b = 20, c
    // = 15 gives p = 15, pa = 5, pb = 5, pc = 0, so c.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}
} // namespace

namespace {

// Appends the filter byte and the `n` bytes of `row` filtered against `up`,
// the row above, for pixels of `bpp` bytes (at least 1).
void appendFiltered(std::string& out, std::uint8_t filter, const std::uint8_t* row, const std::uint8_t* up,
    std::size_t n, std::size_t bpp)
{
    out.push_back(char(filter));
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes left of the row start, and the all-zero row above the first row, predict as 0.
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = up[i];
        const int c = i >= bpp ? up[i - bpp] : 0;
        int predictor = 0;
        switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        // Integer division rounds the average down, as the decoder does.
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = paeth(a, b, c); break;
        default: predictor = 0; break; // the raw bytes under an unknown filter
        }
        // The subtraction wraps modulo 256, and the decoder undoes it by adding.
        out.push_back(char(std::uint8_t(row[i] - predictor)));
    }
}

} // namespace

std::string filteredRows(const RgbaPixels& pixels, const std::vector<std::uint8_t>& filters)
{
    const std::size_t n = std::size_t(pixels.width) * 4;
    std::string out;
    std::vector<std::uint8_t> zero(n, 0);
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t* row = pixels.bytes.data() + y * n;
        // Filters repeat by row: with {1, 4}, rows 0, 2 and 4 use Sub and rows 1 and 3 use Paeth.
        appendFiltered(out, filters[y % filters.size()], row, y == 0 ? zero.data() : row - n, n, 4);
    }
    return out;
}

std::string buildPngOf(std::uint32_t width, std::uint32_t height, const PngFormat& format, const PngSampleOf& sample,
    const std::vector<std::string>& beforeImage, const std::vector<std::uint8_t>& filters)
{
    // Colour type 2 has three channels, 4 has two, 6 has four; grey and palette types have one.
    const int channels = format.colour == 2 ? 3 : format.colour == 4 ? 2 : format.colour == 6 ? 4 : 1;
    const std::size_t bitsPerPixel = std::size_t(channels) * format.depth;
    // Filtering looks back at least one byte even below 8 bits a pixel: 1-bit grey gives 1 / 8 =
    // 0, raised to 1.
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    // Adam7 passes as start column, start row, column step and row step.
    const std::vector<Pass> passes = format.interlaced
        ? std::vector<Pass> {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
              {0, 1, 1, 2}}
        : std::vector<Pass> {{0, 0, 1, 1}};
    std::string scanlines;
    std::size_t line = 0;
    for (const Pass& pass : passes) {
        // Ceiling of (width - x0) / dx; width 5 in the second pass (x0 4, dx 8) gives (5 - 4 + 7)
        // / 8 = 1. A pass with no columns writes no scanlines at all.
        const std::uint32_t passWidth = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        if (passWidth == 0)
            continue;
        // Partial bytes round up: three 1-bit pixels take one byte.
        const std::size_t n = (passWidth * bitsPerPixel + 7) / 8;
        // Each pass starts from a zero row above, because each pass is filtered as an image of its
        // own.
        std::vector<std::uint8_t> up(n, 0);
        for (std::uint32_t y = pass.y0; y < height; y += pass.dy) {
            std::vector<std::uint8_t> row(n, 0);
            std::size_t bit = 0;
            for (std::uint32_t i = 0; i < passWidth; ++i) {
                for (int c = 0; c < channels; ++c) {
                    const std::uint16_t value = sample(pass.x0 + i * pass.dx, y, c);
                    if (format.depth == 16) {
                        row[bit / 8] = std::uint8_t(value >> 8);
                        row[bit / 8 + 1] = std::uint8_t(value);
                    } else {
                        // Sub-byte samples fill from the high bit; depth 2 at bit 2 shifts left by
                        // 4.
                        const int shift = 8 - format.depth - int(bit % 8);
                        row[bit / 8] |= std::uint8_t((value & ((1u << format.depth) - 1)) << shift);
                    }
                    bit += format.depth;
                }
            }
            // The line counter carries across passes, so the filter cycle continues from one pass
            // into the next.
            appendFiltered(scanlines, filters[line++ % filters.size()], row.data(), up.data(), n, bpp);
            up = std::move(row);
        }
    }
    std::string file = pngSignature()
        + pngChunk("IHDR", ihdrData(width, height, format.depth, format.colour, format.interlaced ? 1 : 0));
    for (const auto& chunk : beforeImage)
        file += chunk;
    return file + pngChunk("IDAT", deflate(scanlines)) + pngChunk("IEND", "");
}

std::string streamedPng(std::uint32_t width, std::uint32_t height, const PngFormat& format,
    const std::function<void(std::uint32_t y, std::uint8_t* scanline)>& scanline)
{
    const int channels = format.colour == 2 ? 3 : format.colour == 4 ? 2 : format.colour == 6 ? 4 : 1;
    // The extra byte holds the filter byte, which the callback writes itself; the buffer is reused
    // for every row.
    std::vector<std::uint8_t> line(1 + (std::size_t(width) * channels * format.depth + 7) / 8);
    z_stream stream {};
    if (deflateInit(&stream, 1) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    std::string compressed;
    std::vector<std::uint8_t> out(std::size_t(1) << 16);
    // Repeats while deflate fills the whole buffer, since more output may still be pending; only
    // the bytes written are appended.
    const auto pump = [&](int flush) {
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            ::deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        scanline(y, line.data());
        stream.next_in = line.data();
        stream.avail_in = uInt(line.size());
        pump(Z_NO_FLUSH);
    }
    // Z_FINISH emits the rest of the stream and its trailer.
    pump(Z_FINISH);
    deflateEnd(&stream);
    return pngSignature() + pngChunk("IHDR", ihdrData(width, height, format.depth, format.colour))
        + pngChunk("IDAT", compressed) + pngChunk("IEND", "");
}

std::string deflate(const std::string& data, int level)
{
    // compressBound is zlib's worst case, so compress2 always has room; the string is then cut to
    // the real size.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            uLong(data.size()), level)
        != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

std::vector<std::string> idatChunks(const std::string& stream, std::size_t count)
{
    std::vector<std::string> chunks;
    // Pieces are the ceiling of size / count, so there may be fewer chunks than asked: 5 bytes in
    // 4 gives pieces of 2, 2 and 1. An empty stream gives no chunks.
    const std::size_t piece = (stream.size() + count - 1) / count;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        chunks.push_back(pngChunk("IDAT", stream.substr(at, piece)));
    return chunks;
}

std::string buildPng(const RgbaPixels& pixels, const PngOptions& options)
{
    // The IHDR defaults are 8-bit RGBA, not interlaced, which matches the four bytes a pixel of
    // RgbaPixels.
    std::string file = pngSignature() + pngChunk("IHDR", ihdrData(pixels.width, pixels.height));
    for (const auto& chunk : options.beforeImage)
        file += chunk;
    for (const auto& chunk : idatChunks(deflate(filteredRows(pixels, options.filters), options.level), options.idatChunks))
        file += chunk;
    for (const auto& chunk : options.afterImage)
        file += chunk;
    return file + pngChunk("IEND", "");
}

} // namespace pellowmar::test
