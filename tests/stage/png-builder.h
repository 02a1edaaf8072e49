#pragma once
// Builds PNG files byte by byte for the decoder's tests: every chunk with its
// CRC-32, image data deflated with zlib and filtered by any of the five row
// filters, so that each container or data fault can be made on purpose.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pellowmar::test {

// One chunk: length, type, data and the CRC-32 of type and data.
std::string pngChunk(const std::string& type, const std::string& data);
// The same with a CRC of our choosing.
std::string pngChunkWithCrc(const std::string& type, const std::string& data, std::uint32_t crc);

std::string pngSignature();
std::string ihdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8, std::uint8_t colour = 6,
    std::uint8_t interlace = 0);
std::string bigEndian32(std::uint32_t value);

// Pixels as RGBA bytes, rows top to bottom.
struct RgbaPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;

    static RgbaPixels noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
    static RgbaPixels gradient(std::uint32_t width, std::uint32_t height);
    std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) { return bytes.data() + (std::size_t(y) * width + x) * 4; }
};

// The filtered scanlines (filter byte + row) of the image; `filters` gives the
// filter of each row in turn, repeating.
std::string filteredRows(const RgbaPixels& pixels, const std::vector<std::uint8_t>& filters = {0});
std::string deflate(const std::string& data, int level = 6);

struct PngOptions {
    PngOptions(std::vector<std::uint8_t> filters = {0}, std::size_t idatChunks = 1,
        std::vector<std::string> beforeImage = {}, std::vector<std::string> afterImage = {}, int level = 6)
        : filters(std::move(filters))
        , idatChunks(idatChunks)
        , beforeImage(std::move(beforeImage))
        , afterImage(std::move(afterImage))
        , level(level)
    {
    }
    std::vector<std::uint8_t> filters;
    std::size_t idatChunks; // the deflate stream split over this many IDAT chunks
    std::vector<std::string> beforeImage; // whole chunks between IHDR and IDAT
    std::vector<std::string> afterImage;  // whole chunks between IDAT and IEND
    int level; // zlib compression level; 0 stores the rows as they are
};

// A complete, valid 8-bit RGBA PNG.
std::string buildPng(const RgbaPixels& pixels, const PngOptions& options = {});

// A complete, valid PNG of any format PNG has: each stored sample is
// `sample(x, y, channel)` at the format's depth (a palette index for palette
// images), the scanlines filtered by `filters` in turn and, when asked,
// interlaced in Adam7's seven passes. `beforeImage` chunks (PLTE, tRNS, ...)
// go between IHDR and the image data.
struct PngFormat {
    std::uint8_t depth = 8;
    std::uint8_t colour = 6;
    bool interlaced = false;
};
using PngSampleOf = std::function<std::uint16_t(std::uint32_t x, std::uint32_t y, int channel)>;
std::string buildPngOf(std::uint32_t width, std::uint32_t height, const PngFormat& format, const PngSampleOf& sample,
    const std::vector<std::string>& beforeImage = {}, const std::vector<std::uint8_t>& filters = {0, 1, 2, 3, 4});

// A PNG of `format` (not interlaced) whose scanlines, filter byte first,
// `scanline(y, bytes)` writes, each deflated as it is made: a picture of
// hundreds of megabytes of samples takes the size of its compressed stream.
std::string streamedPng(std::uint32_t width, std::uint32_t height, const PngFormat& format,
    const std::function<void(std::uint32_t y, std::uint8_t* scanline)>& scanline);

// The IDAT chunks of a deflate stream split into `count` pieces.
std::vector<std::string> idatChunks(const std::string& stream, std::size_t count);

} // namespace pellowmar::test
