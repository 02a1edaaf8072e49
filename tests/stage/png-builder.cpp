#include "png-builder.h"

#include <zlib.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

namespace pellowmar::test {

std::string bigEndian32(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string pngChunkWithCrc(const std::string& type, const std::string& data, std::uint32_t crc)
{
    return bigEndian32(std::uint32_t(data.size())) + type + data + bigEndian32(crc);
}

std::string pngChunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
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
    return bigEndian32(width) + bigEndian32(height) + std::string {char(depth), char(colour), 0, 0, char(interlace)};
}

RgbaPixels RgbaPixels::noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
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
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}
} // namespace

std::string filteredRows(const RgbaPixels& pixels, const std::vector<std::uint8_t>& filters)
{
    const std::size_t n = std::size_t(pixels.width) * 4;
    std::string out;
    std::vector<std::uint8_t> zero(n, 0);
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        const std::uint8_t filter = filters[y % filters.size()];
        const std::uint8_t* row = pixels.bytes.data() + y * n;
        const std::uint8_t* up = y == 0 ? zero.data() : row - n;
        out.push_back(char(filter));
        for (std::size_t i = 0; i < n; ++i) {
            const int a = i >= 4 ? row[i - 4] : 0;
            const int b = up[i];
            const int c = i >= 4 ? up[i - 4] : 0;
            int predictor = 0;
            switch (filter) {
            case 0: predictor = 0; break;
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = paeth(a, b, c); break;
            default: predictor = 0; break; // the raw bytes under an unknown filter
            }
            out.push_back(char(std::uint8_t(row[i] - predictor)));
        }
    }
    return out;
}

std::string deflate(const std::string& data, int level)
{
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
    const std::size_t piece = (stream.size() + count - 1) / count;
    for (std::size_t at = 0; at < stream.size(); at += piece)
        chunks.push_back(pngChunk("IDAT", stream.substr(at, piece)));
    return chunks;
}

std::string buildPng(const RgbaPixels& pixels, const PngOptions& options)
{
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
