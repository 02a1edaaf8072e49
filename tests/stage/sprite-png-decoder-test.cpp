/*
 * Tests a PNG decoder that streams each decoded RGBA row to a callback in order. Well-formed files
 * from the png-builder helpers must come back exactly as stored and match what Qt's reader gives
 * for the same file. Broken files must fail with one specific SpritePNGError message, or with the
 * unsupported kind. decodeBytes runs decodePNG over an in-memory source and gathers the rows along
 * with any error. messageOf then reduces that result to one comparable string. The remaining tests
 * cut the file at every length, flip bits in chunk data, and check handler exceptions and missing
 * files.
 */
#include "stage/sprite-png-decoder.h"

#include "base/file.h"
#include "png-builder.h"
#include "tests/support/temp-dir.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace pellowmar {
namespace {

using test::RgbaPixels;

// The rows delivered before decoding stopped, plus the error if one was thrown; rows can be
// non-empty alongside an error, which the CRC test relies on.
struct Decoded {
    std::vector<std::vector<std::uint8_t>> rows;
    std::optional<SpritePNGError> error;
};

// width and height are the size the caller expects and are passed to decodePNG to check against
// the header; only SpritePNGError is caught, so any other exception leaves this function.
Decoded decodeBytes(const std::string& file, std::int64_t width, std::int64_t height)
{
    Decoded result;
    PngBytesSource source(file);
    try {
        decodePNG(source, width, height, [&](std::uint32_t row, const std::uint8_t* bytes) {
            // Rows must arrive as 0, 1, 2, ... with none skipped or repeated, since each row
            // number must equal the count already stored.
            EXPECT_EQ(row, result.rows.size());
            // The width * 4 RGBA bytes are copied during the callback, so the result never reads
            // the decoder's buffer afterwards.
            result.rows.emplace_back(bytes, bytes + width * 4);
        });
    } catch (const SpritePNGError& error) {
        result.error = error;
    }
    return result;
}

// Splits the packed pixel buffer into rows of width * 4 bytes; row y starts at y * width * 4,
// computed in size_t so wide images such as the 32768-pixel row do not overflow.
std::vector<std::vector<std::uint8_t>> rowsOf(const RgbaPixels& pixels)
{
    std::vector<std::vector<std::uint8_t>> rows;
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        const auto* row = pixels.bytes.data() + std::size_t(y) * pixels.width * 4;
        rows.emplace_back(row, row + pixels.width * 4);
    }
    return rows;
}

// Collapses a result to one string: "<decoded>" without an error, "<unsupported>" for that kind
// whatever its message, otherwise the message itself.
std::string messageOf(const Decoded& decoded)
{
    if (!decoded.error)
        return "<decoded>";
    return decoded.error->kind() == SpritePNGError::Kind::unsupported ? "<unsupported>" : decoded.error->message();
}

// --- Well-formed files decode to the stored bytes ---------------------------

struct GoodCase {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    // The first member lists PNG filter types (0 none to 4 Paeth), as the case names show.
    test::PngOptions options;
};

// gtest prints a parameter with this, so failures show the case name rather than raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpritePngGoodFiles : public testing::TestWithParam<GoodCase> {};

// The noise's third argument comes from the size, e.g. 13 x 11 gives 13 * 31 + 11 = 414, so each
// case gets its own pixels.
TEST_P(SpritePngGoodFiles, deliverEveryRowAsStored)
{
    const GoodCase& c = GetParam();
    const RgbaPixels pixels = RgbaPixels::noise(c.width, c.height, c.width * 31 + c.height);
    const Decoded decoded = decodeBytes(test::buildPng(pixels, c.options), c.width, c.height);
    // ASSERT stops before comparing rows, and the error's text is printed when decoding failed.
    ASSERT_FALSE(decoded.error) << decoded.error->what();
    EXPECT_EQ(decoded.rows, rowsOf(pixels));
}

// Cases cover width 1, odd widths, single filters, data split over IDAT chunks, ancillary chunks
// on both sides of the data, a PLTE that a truecolour image ignores, and 32768 as the widest side
// accepted (32769 is refused below).
INSTANTIATE_TEST_SUITE_P(Layouts, SpritePngGoodFiles,
    testing::Values(GoodCase {"width1EveryFilter", 1, 10, {{0, 1, 2, 3, 4}}},
        GoodCase {"oddWidthEveryFilter", 13, 11, {{4, 3, 2, 1, 0}}},
        GoodCase {"paethOnly", 37, 5, {{4}}},
        GoodCase {"averageOnly", 9, 6, {{3}}},
        GoodCase {"manyIdatChunks", 21, 17, {{1, 4}, 29}},
        GoodCase {"oneByteIdatChunks", 3, 2, {{2}, 100000}},
        GoodCase {"ancillaryChunksAround", 8, 8,
            {{0},
                1,
                {test::pngChunk("gAMA", test::bigEndian32(45455)), test::pngChunk("sRGB", std::string(1, '\0')),
                    test::pngChunk("tRNS", std::string(6, '\0'))},
                {test::pngChunk("tEXt", std::string("Comment\0hello", 13))}}},
        GoodCase {"paletteChunkIgnored", 4, 4, {{0}, 1, {test::pngChunk("PLTE", std::string(6, '\x10'))}}},
        GoodCase {"largestWidth", 32768, 1, {{1}}}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

// The contract every sheet reader must keep: our decoder and Qt's reader give
// the same pixels for the same file, whether we wrote it or libpng did.
TEST(SpritePngContract, matchesQtReaderOnTheSameFiles)
{
    test::TempDir dir;
    struct File {
        std::string name;
        std::uint32_t width;
        std::uint32_t height;
    };
    std::vector<File> files;
    // Writes the builder's file to the temp dir and records the size it was made with, which
    // decodePNG must be given.
    auto addOurs = [&](std::string name, const RgbaPixels& pixels, const test::PngOptions& options) {
        dir.write(name, test::buildPng(pixels, options));
        files.push_back({name, pixels.width, pixels.height});
    };
    addOurs("noise-all-filters.png", RgbaPixels::noise(33, 19, 7), {{0, 1, 2, 3, 4}, 4});
    addOurs("gradient-paeth.png", RgbaPixels::gradient(64, 48), {{4}});
    addOurs("width-one.png", RgbaPixels::noise(1, 9, 3), {{3, 4}});
    {
        // libpng chooses its own filters and chunking.
        QImage image(70, 45, QImage::Format_ARGB32);
        // Every channel varies with x or y and alpha runs through many values including 0, so a
        // row can only match if the colours come through unchanged.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgba(x * 3, y * 5, (x * y) & 255, (x + y * 2) & 255));
        const auto path = dir / "written-by-qt.png";
        QImageWriter writer(QString::fromStdString(path.string()), "png");
        ASSERT_TRUE(writer.write(image));
        files.push_back({"written-by-qt.png", 70, 45});
    }

    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        QImageReader reader(QString::fromStdString((dir / file.name).string()));
        // Conversion to RGBA8888 gives Qt's scanlines the same byte order as the decoder's rows,
        // so memcmp can compare width * 4 bytes directly.
        const QImage qt = reader.read().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(qt.isNull());
        std::uint32_t rows = 0;
        decodePNG(dir / file.name, file.width, file.height, [&](std::uint32_t row, const std::uint8_t* bytes) {
            EXPECT_EQ(0, std::memcmp(bytes, qt.constScanLine(int(row)), file.width * 4)) << "row " << row;
            ++rows;
        });
        // Checks that every row was delivered, not just that the delivered ones matched.
        EXPECT_EQ(rows, file.height);
    }
}

// --- Refused files, one per reason ------------------------------------------

struct BadCase {
    const char* name;
    std::string file;
    // 64-bit sizes let zero and values beyond 32768 reach the decoder's size check.
    std::int64_t width;
    std::int64_t height;
    std::string expected; // the message, or "<unsupported>"
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpritePngBadFiles : public testing::TestWithParam<BadCase> {};

TEST_P(SpritePngBadFiles, failWithTheirReason)
{
    const BadCase& c = GetParam();
    EXPECT_EQ(messageOf(decodeBytes(c.file, c.width, c.height)), c.expected);
}

// Every case starts from one valid 6 x 4 gradient file and changes one thing, so each reason is
// reached alone.
std::vector<BadCase> badCases()
{
    using namespace test;
    const RgbaPixels pixels = RgbaPixels::gradient(6, 4);
    const std::string sig = pngSignature();
    const std::string ihdr = pngChunk("IHDR", ihdrData(6, 4));
    const std::string stream = deflate(filteredRows(pixels));
    const std::string idat = pngChunk("IDAT", stream);
    const std::string iend = pngChunk("IEND", "");
    const std::string good = sig + ihdr + idat + iend;
    // The stream spread over IDAT chunks; split[0] alone leaves the image incomplete, and a tEXt
    // between split[0] and split[1] breaks IDAT adjacency.
    const auto split = idatChunks(stream, 2);
    // A file whose header still says 6 x 4 but whose data holds `rows` gradient rows: 3 gives one
    // row short, 5 one too many.
    const auto withRows = [&](std::uint32_t rows) {
        RgbaPixels p = RgbaPixels::gradient(6, rows);
        return sig + ihdr + pngChunk("IDAT", deflate(filteredRows(p))) + iend;
    };
    std::string badFilter = filteredRows(pixels);
    // Each filtered row is 1 filter byte plus 6 * 4 pixel bytes = 25, so the third row's filter
    // byte sits at 25 * 2 = 50; 5 is above the highest filter type, 4.
    badFilter[(6 * 4 + 1) * 2] = 5; // the third row's filter byte
    // The header with one of its format bytes (8 depth, 9 colour type, 10
    // compression, 11 filter method, 12 interlace) changed.
    const auto ihdrWith = [](std::size_t at, char value) {
        std::string data = ihdrData(6, 4);
        data[at] = value;
        return data;
    };

    // Sizes are refused when they are zero, above 32768 a side, or over the sheet budget: 32768 x
    // 8193 fails there even though each side is in range. A length of 0x80000000 counts as a chunk
    // order fault. An empty IDAT after the deflate stream has ended still decodes, while one
    // holding a byte does not. Every colour type and depth other than 8-bit RGBA is reported as
    // unsupported, as are interlacing, other methods and an acTL chunk.
    return {
        {"expectedWidthZero", good, 0, 4, "dimensions"},
        {"expectedHeightAboveLimit", good, 6, 32769, "dimensions"},
        // Within 32768 a side but beyond a sheet's budget of pixels.
        {"expectedBeyondTheSheetBudget", good, 32768, 8193, "dimensions"},
        {"expectedBeyondTheSheetBudgetFromAHeaderThatSaysSo", sig + pngChunk("IHDR", ihdrData(32768, 8193)) + idat + iend,
            32768, 8193, "dimensions"},
        {"headerOfAnotherSize", good, 6, 5, "dimensions"},
        {"emptyFile", "", 6, 4, "truncated"},
        {"cutInsideSignature", sig.substr(0, 5), 6, 4, "truncated"},
        {"notASignature", "GIF89a\x01\x02" + ihdr, 6, 4, "signature"},
        {"firstChunkNotHeader", sig + idat + ihdr + iend, 6, 4, "chunk order"},
        {"hugeChunkLength", sig + bigEndian32(0x80000000u) + "IHDR", 6, 4, "chunk order"},
        {"shortHeaderChunk", sig + pngChunk("IHDR", ihdrData(6, 4).substr(0, 12)) + idat + iend, 6, 4, "IHDR"},
        {"secondHeader", sig + ihdr + ihdr + idat + iend, 6, 4, "IHDR"},
        {"idatTextIdat", sig + ihdr + split[0] + pngChunk("tEXt", "a\0b") + split[1] + iend, 6, 4,
            "nonconsecutive IDAT"},
        {"unknownCriticalChunk", sig + ihdr + pngChunk("ABCD", "x") + idat + iend, 6, 4, "unknown critical chunk"},
        {"headerCrc", sig + pngChunkWithCrc("IHDR", ihdrData(6, 4), 1) + idat + iend, 6, 4, "CRC"},
        {"endCrc", sig + ihdr + idat + pngChunkWithCrc("IEND", "", 0), 6, 4, "CRC"},
        {"missingLastIdat", sig + ihdr + split[0] + iend, 6, 4, "incomplete image"},
        {"noImageData", sig + ihdr + iend, 6, 4, "incomplete image"},
        {"endNotEmpty", sig + ihdr + idat + pngChunk("IEND", "x"), 6, 4, "incomplete image"},
        {"oneRowShort", withRows(3), 6, 4, "incomplete image"},
        {"partialRow", sig + ihdr + pngChunk("IDAT", deflate(filteredRows(pixels).substr(0, 60))) + iend, 6, 4,
            "incomplete image"},
        {"byteAfterEnd", good + std::string(1, '\0'), 6, 4, "trailing PNG bytes"},
        {"idatAfterStreamEnd", sig + ihdr + idat + pngChunk("IDAT", "x") + iend, 6, 4, "trailing deflate input"},
        {"emptyIdatAfterStreamEnd", sig + ihdr + idat + pngChunk("IDAT", "") + iend, 6, 4, "<decoded>"},
        {"bytesAfterStreamInSameIdat", sig + ihdr + pngChunk("IDAT", stream + "xy") + iend, 6, 4,
            "extra deflate bytes"},
        {"notDeflate", sig + ihdr + pngChunk("IDAT", std::string("\x78\x9c\xff\xff\xff\xff", 6)) + iend, 6, 4,
            "deflate data"},
        {"badZlibHeader", sig + ihdr + pngChunk("IDAT", std::string("\x12\x34", 2) + stream.substr(2)) + iend, 6, 4,
            "deflate data"},
        {"oneRowTooMany", withRows(5), 6, 4, "too many rows"},
        {"filterFive", sig + ihdr + pngChunk("IDAT", deflate(badFilter)) + iend, 6, 4, "filter"},
        {"palette", sig + pngChunk("IHDR", ihdrData(6, 4, 8, 3)) + idat + iend, 6, 4, "<unsupported>"},
        {"sixteenBit", sig + pngChunk("IHDR", ihdrData(6, 4, 16, 6)) + idat + iend, 6, 4, "<unsupported>"},
        {"grey", sig + pngChunk("IHDR", ihdrData(6, 4, 8, 0)) + idat + iend, 6, 4, "<unsupported>"},
        {"rgbWithoutAlpha", sig + pngChunk("IHDR", ihdrData(6, 4, 8, 2)) + idat + iend, 6, 4, "<unsupported>"},
        {"interlaced", sig + pngChunk("IHDR", ihdrData(6, 4, 8, 6, 1)) + idat + iend, 6, 4, "<unsupported>"},
        {"compressionMethodOne", sig + pngChunk("IHDR", ihdrWith(10, 1)) + idat + iend, 6, 4, "<unsupported>"},
        {"filterMethodOne", sig + pngChunk("IHDR", ihdrWith(11, 1)) + idat + iend, 6, 4, "<unsupported>"},
        // The header's size and format are judged as it is read, before its CRC.
        {"formatBeforeHeaderCrc", sig + pngChunkWithCrc("IHDR", ihdrWith(11, 1), 1) + idat + iend, 6, 4,
            "<unsupported>"},
        {"sizeBeforeHeaderCrc", sig + pngChunkWithCrc("IHDR", ihdrData(6, 4), 1) + idat + iend, 6, 5, "dimensions"},
        {"animated", sig + ihdr + pngChunk("acTL", bigEndian32(1) + bigEndian32(0)) + idat + iend, 6, 4,
            "<unsupported>"},
    };
}

// badCases runs once here, at registration, to build every parameter.
INSTANTIATE_TEST_SUITE_P(Reasons, SpritePngBadFiles, testing::ValuesIn(badCases()),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Walks every cut of a valid file: each one ends inside the signature, a chunk
// header, chunk data or a CRC.
TEST(SpritePngLimits, everyCutBeforeTheEndIsTruncated)
{
    // Each prefix from 0 bytes up to one short of the whole file must be "truncated"; the full
    // file itself is not tried.
    const std::string file = test::buildPng(RgbaPixels::noise(5, 3, 9), {{1}, 3});
    for (std::size_t size = 0; size < file.size(); ++size)
        EXPECT_EQ(messageOf(decodeBytes(file.substr(0, size), 5, 3)), "truncated") << "cut at " << size;
}

// Flipping one bit in the data of a chunk the decoder does not interpret
// (anything but the header) is caught by that chunk's CRC. Image data is
// inflated as it is read, before its CRC arrives: with stored (uncompressed)
// deflate blocks a flipped pixel byte only changes pixels, so the rows before
// the end of the damaged chunk are delivered and then the CRC fails.
TEST(SpritePngLimits, everyFlippedDataBitFailsTheCrc)
{
    const RgbaPixels pixels = RgbaPixels::noise(4, 6, 5);
    const std::string tail = test::pngChunk("tEXt", std::string("Title\0sheet", 11));
    const std::string file = test::buildPng(pixels, {{0}, 3, {}, {tail}, 0});
    // A filtered row of the 4-pixel image is 4 * 4 pixel bytes plus one filter byte = 17.
    const std::size_t rowSize = 4 * 4 + 1;
    // Chunks start after the 8-byte signature.
    std::size_t at = 8;
    std::size_t streamOffset = 0;
    int idatIndex = 0;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, hence
    // the step of 12 + length at the end.
    while (at < file.size()) {
        const std::uint32_t length = (std::uint8_t(file[at]) << 24) | (std::uint8_t(file[at + 1]) << 16)
            | (std::uint8_t(file[at + 2]) << 8) | std::uint8_t(file[at + 3]);
        const std::string type = file.substr(at + 4, 4);
        // idatIndex only advances on IDAT chunks, so just the second IDAT is marked; only its
        // bytes and those of the non-IDAT, non-header chunks get flipped.
        const bool middleIdat = type == "IDAT" && idatIndex++ == 1;
        for (std::size_t i = 0; i < length; ++i) {
            if (type == "IHDR" || (type == "IDAT" && !middleIdat))
                continue;
            // Inside the stored block (2 bytes of zlib header, 5 of block header)
            // skip the filter bytes, whose damage is a filter fault.
            const std::size_t raw = streamOffset + i - 7;
            if (middleIdat && raw % rowSize == 0)
                continue;
            std::string damaged = file;
            // at + 8 skips the length and type fields; 0x10 flips one bit of that data byte.
            damaged[at + 8 + i] ^= 0x10;
            const Decoded decoded = decodeBytes(damaged, 4, 6);
            EXPECT_EQ(messageOf(decoded), "CRC") << type << " byte " << i;
            if (middleIdat) {
                // Only rows lying wholly before the damaged chunk's end are delivered, e.g. a
                // chunk ending at stream offset 60 gives (60 - 7) / 17 = 3 rows before the CRC
                // fails.
                EXPECT_EQ(decoded.rows.size(), (streamOffset + length - 7) / rowSize);
            }
        }
        // streamOffset counts deflate bytes in all IDATs so far, which is what raw is measured
        // from.
        if (type == "IDAT")
            streamOffset += length;
        at += 12 + length;
    }
}

TEST(SpritePngLimits, tooManyRowsFailsBeforeTheExtraRowIsDelivered)
{
    // The header claims 3 x 4 but the data holds 5 rows.
    const std::string file = test::pngSignature() + test::pngChunk("IHDR", test::ihdrData(3, 4))
        + test::pngChunk("IDAT", test::deflate(test::filteredRows(RgbaPixels::noise(3, 5, 2))))
        + test::pngChunk("IEND", "");
    const Decoded decoded = decodeBytes(file, 3, 4);
    EXPECT_EQ(messageOf(decoded), "too many rows");
    // Exactly the four rows the header allows arrive; the error comes before the fifth.
    EXPECT_EQ(decoded.rows.size(), 4u);
}

// A handler's exception of its own type passes out of decodePNG as it was thrown, and no row after
// it is delivered.
TEST(SpritePngHandler, anErrorOfTheHandlerEndsDecodingUnchanged)
{
    struct Stop {
        std::uint32_t row;
    };
    const std::string png = test::buildPng(RgbaPixels::noise(4, 8, 4));
    PngBytesSource source(png);
    std::vector<std::uint32_t> seen;
    try {
        decodePNG(source, 4, 8, [&](std::uint32_t row, const std::uint8_t*) {
            if (row == 3)
                throw Stop {row};
            seen.push_back(row);
        });
        FAIL() << "decoding went on";
    } catch (const Stop& stop) {
        EXPECT_EQ(stop.row, 3u);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t> {0, 1, 2}));
}

TEST(SpritePngFiles, aMissingFileIsAFileErrorAndBadSizesFailBeforeOpening)
{
    test::TempDir dir;
    // A size check passes here, so opening the absent file raises FileError.
    EXPECT_THROW(decodePNG(dir / "absent.png", 4, 4, [](std::uint32_t, const std::uint8_t*) {}), FileError);
    try {
        // Width 0 fails with "dimensions" even though the file is also absent, so sizes are
        // checked before the file is opened.
        decodePNG(dir / "absent.png", 0, 4, [](std::uint32_t, const std::uint8_t*) {});
        FAIL();
    } catch (const SpritePNGError& error) {
        EXPECT_EQ(error.message(), "dimensions");
    }
}

} // namespace
} // namespace pellowmar
