#include "tests/content/picture-fixtures.h"

#include "tests/stage/png-builder.h"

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

std::string emptyJpeg(const JpegShape& shape)
{
    std::string file {char(0xFF), char(0xD8)};
    file += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
    std::string frame {char(shape.precision)};
    frame += bigEndian16(shape.height) + bigEndian16(shape.width) + std::string {char(shape.components)};
    for (int c = 0; c < shape.components; ++c)
        frame += std::string {char(c + 1), 0x11, 0};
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

} // namespace pellowmar::test
