// The size a picture declares, read from its header alone, and the budget of
// each kind of content picture: a table of declared sizes and shapes at, just
// within and just beyond every limit.
#include "content/content-file-limits.h"
#include "content/picture-budget.h"
#include "tests/content/picture-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pellowmar {
namespace {

using test::JpegShape;

constexpr auto scene = ContentPictureKind::scenePicture;
constexpr auto portrait = ContentPictureKind::portrait;
constexpr auto part = ContentPictureKind::spritePart;
constexpr auto sheet = ContentPictureKind::spriteSheet;
constexpr auto unpacked = ContentPictureKind::unpackedSpriteSheet;
constexpr auto site = ContentPictureKind::sitePortrait;

// Only the header: the budget never looks further.
std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    return test::pngSignature() + test::pngChunk("IHDR", test::ihdrData(width, height));
}

// Progressive, in full colour unless its colour is at half resolution.
std::string jpeg(std::uint16_t width, std::uint16_t height, int moreScans = 0, int components = 3,
    std::uint8_t firstSampling = 0x11)
{
    return test::emptyJpeg(JpegShape {width, height, components, 0xC2, moreScans, 8, firstSampling});
}

std::string jpeg420(std::uint16_t width, std::uint16_t height)
{
    return jpeg(width, height, 0, 3, 0x22);
}

// 4:2:2: the colour at half resolution across.
std::string jpeg422(std::uint16_t width, std::uint16_t height)
{
    return jpeg(width, height, 0, 3, 0x21);
}

struct DeclaredSize {
    std::string name;
    std::string bytes;
    ContentPictureKind kind;
    bool withinBudget;
};
void PrintTo(const DeclaredSize& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<DeclaredSize> declaredSizes()
{
    const auto side = std::uint32_t(maxSpriteSheetSide);
    return {
        // A scene picture and a portrait, read scaled: 4096 x 4096, in any
        // shape within 65535 a side; a part: within 16384 a side.
        {"sceneAtItsBudget", pngHeader(4096, 4096), scene, true},
        {"sceneOneRowBeyond", pngHeader(4096, 4097), scene, false},
        {"scenePanorama", pngHeader(20000, 800), scene, true},
        {"sceneAtItsBudgetAndWidestSide", pngHeader(65535, 256), scene, true},
        {"sceneAtItsBudgetAndTallestSide", pngHeader(256, 65535), scene, true},
        {"sceneWiderThanItsSide", pngHeader(65536, 1), scene, false},
        {"sceneTallerThanItsSide", pngHeader(1, 65536), scene, false},
        {"sceneOneColumnOfTheWholeBudget", pngHeader(1, 1 << 24), scene, false},
        {"sceneOneRowOfTheWholeBudget", pngHeader(1 << 24, 1), scene, false},
        {"sceneLongerThanTheBudgetOnOneSide", pngHeader((1 << 24) + 1, 1), scene, false},
        {"sceneOfZerosDeclaring120000Square", test::zeroPng(120000, 120000), scene, false},
        {"sceneOfTheLargestPngSides", pngHeader(0x7FFFFFFF, 0x7FFFFFFF), scene, false},
        {"portraitAtItsBudget", pngHeader(4096, 4096), portrait, true},
        {"portraitBeyond", pngHeader(4097, 4096), portrait, false},
        {"portraitAtItsWidestSide", pngHeader(65535, 256), portrait, true},
        {"portraitWiderThanItsSide", pngHeader(65536, 1), portrait, false},
        {"portraitTallerThanItsSide", pngHeader(1, 65536), portrait, false},
        {"partAtItsBudget", pngHeader(2048, 8192), part, true},
        {"partBeyond", pngHeader(2048, 8193), part, false},
        {"partAtItsTallestSide", pngHeader(1024, 16384), part, true},
        {"partWiderThanItsSide", pngHeader(16385, 1), part, false},
        {"partTallerThanItsSide", pngHeader(1, 16385), part, false},
        // A sheet: 16384 x 16384 in any shape within 32768 a side.
        {"sheetAtItsBudget", pngHeader(16384, 16384), sheet, true},
        {"sheetAtItsBudgetAndWidestSide", pngHeader(side, 8192), sheet, true},
        {"sheetBeyondItsBudget", pngHeader(side, 8193), sheet, false},
        {"sheetWiderThanASheetMayBe", pngHeader(side + 1, 1), sheet, false},
        {"sheetOfTheLargestSides", pngHeader(side, side), sheet, false},
        {"unpackedSheetAtItsBudget", pngHeader(4096, 4096), unpacked, true},
        {"unpackedSheetBeyond", pngHeader(4096, 4097), unpacked, false},
        {"unpackedSheetAtItsWidestSide", pngHeader(16384, 1024), unpacked, true},
        {"unpackedSheetWiderThanItsSide", pngHeader(16385, 1), unpacked, false},
        // JPEG: scene pictures only, and within 100 scans. A progressive
        // JPEG keeps all its coefficients, in any chroma sampling, up to the
        // most a shape within the budget may keep.
        {"progressiveJpegSceneAtItsBudget", jpeg420(4096, 4096), scene, true},
        {"progressiveJpegDeclaring30000Square", jpeg420(30000, 30000), scene, false},
        {"progressiveJpegOneRowBeyond", jpeg420(4096, 4097), scene, false},
        {"progressiveJpegPanorama", jpeg(20000, 800), scene, true},
        {"progressiveJpegAtTheWidestItsDecoderReads", jpeg420(65500, 256), scene, true},
        {"progressiveFullColourJpegAtItsBudget", jpeg(4096, 4096), scene, true},
        {"progressiveFullColourJpegOfACameraSensor", jpeg(4032, 3024), scene, true},
        {"progressiveHalfColourAcrossJpegAtItsBudget", jpeg422(4096, 4096), scene, true},
        // Every component in units of 4 x 4 blocks, as tall as rounds up
        // most beside the widest: the most coefficients within the budget.
        {"progressiveJpegOfTheMostCoefficientsWithinTheBudget",
            test::emptyJpeg(JpegShape {65280, 257, 3, 0xC2, 0, 8, 0x44, 0x44}), scene, true},
        {"progressiveGreyJpegAtItsBudget", jpeg(4096, 4096, 0, 1), scene, true},
        {"baselineFullColourJpegAtItsBudget", test::emptyJpeg(JpegShape {4096, 4096, 3, 0xC0}), scene, true},
        {"baselineFullColourJpegOfTwoScansAtItsBudget", test::emptyJpeg(JpegShape {4096, 4096, 3, 0xC0, 1}), scene,
            true},
        {"baselineJpegScene", test::emptyJpeg(JpegShape {640, 480, 3, 0xC0}), scene, true},
        {"extendedJpegScene", test::emptyJpeg(JpegShape {640, 480, 3, 0xC1}), scene, true},
        {"greyJpegScene", jpeg(640, 480, 0, 1), scene, true},
        {"jpegSceneOfAHundredScans", jpeg(640, 480, maxPictureScans - 1), scene, true},
        {"jpegSceneOfAHundredAndOneScans", jpeg(640, 480, maxPictureScans), scene, false},
        {"jpegSceneOfAThousandScans", jpeg(64, 64, 1000), scene, false},
        // Comments, EXIF and colour profiles are never handed to its
        // decoder: as many as the file holds.
        {"jpegSceneOfEightMebibytesOfComments", test::jpegWithComments(jpeg(640, 480), 8 << 20), scene, true},
        {"cmykJpegScene", jpeg(640, 480, 0, 4), scene, false},
        {"twoComponentJpegScene", jpeg(640, 480, 0, 2), scene, false},
        {"jpegPortrait", jpeg(64, 64), portrait, false},
        {"jpegPortraitDeclaring30000Square", jpeg(30000, 30000), portrait, false},
        {"jpegPart", jpeg(64, 64), part, false},
        {"jpegSheet", jpeg(64, 64), sheet, false},
        // A portrait of the web site: PNG or JPEG, 4096 x 4096 in any shape
        // within 65535 a side.
        {"sitePngAtItsBudget", pngHeader(4096, 4096), site, true},
        {"sitePngOneRowBeyond", pngHeader(4096, 4097), site, false},
        {"sitePngAtItsWidestSide", pngHeader(65535, 256), site, true},
        {"sitePngWiderThanItsSide", pngHeader(65536, 1), site, false},
        {"siteJpegTallStrip", jpeg(1, 16385), site, true},
        {"siteJpegAtItsBudget", jpeg420(4096, 4096), site, true},
        {"siteFullColourJpegAtItsBudget", jpeg(4096, 4096), site, true},
        {"siteJpegOfAHundredScans", jpeg(640, 480, maxPictureScans - 1), site, true},
        {"siteJpegOfAHundredAndOneScans", jpeg(640, 480, maxPictureScans), site, false},
        {"siteJpegDeclaring5600SquareWithTenThousandScans", jpeg(5600, 5600, 9999), site, false},
        {"siteJpegWithinTheBudgetWithTenThousandScans", jpeg(640, 480, 9999), site, false},
        {"sitePngOfZerosDeclaring120000Square", test::zeroPng(120000, 120000), site, false},
    };
}

class PictureBudget : public testing::TestWithParam<DeclaredSize> { };

TEST_P(PictureBudget, TakesAPictureOnlyWithinItsKindsBudget)
{
    const DeclaredSize& c = GetParam();
    const std::optional<PictureHeader> header = readPictureHeader(c.bytes);
    ASSERT_TRUE(header) << "every case has a header; only the budget may refuse it";
    EXPECT_EQ(isWithinBudget(*header, c.kind), c.withinBudget);
    EXPECT_EQ(budgetedPictureHeader(c.bytes, c.kind).has_value(), c.withinBudget);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureBudget, testing::ValuesIn(declaredSizes()),
    [](const testing::TestParamInfo<DeclaredSize>& info) { return info.param.name; });

// What the header reader makes of `bytes` handed to it a byte at a time, as
// a file's pieces may split them anywhere.
std::optional<PictureHeader> readByteByByte(std::string_view bytes)
{
    PictureHeaderReader reader;
    for (std::size_t at = 0; at < bytes.size() && reader.read(bytes.substr(at, 1)); ++at) {
    }
    return reader.header();
}

TEST(PictureHeader, ReadsTheDeclaredSizeAndTheScans)
{
    EXPECT_EQ(readPictureHeader(test::zeroPng(120000, 30000)), (PictureHeader {PictureFormat::png, 120000, 30000}));
    // 3750 x 2500 blocks of each of three components, 128 bytes a block.
    EXPECT_EQ(readPictureHeader(jpeg(30000, 20000, 4)),
        (PictureHeader {PictureFormat::jpeg, 30000, 20000, 3, 5, true, std::int64_t(3750) * 2500 * 3 * 128}));
    // Luma 2 x 2 blocks a unit: 1876 x 1250 blocks rounded up to whole
    // units (1876 x 1250); the colours' 938 x 625 each.
    EXPECT_EQ(readPictureHeader(jpeg420(15000, 10000))->coefficientBytes,
        (std::int64_t(1876) * 1250 + 2 * std::int64_t(938) * 625) * 128);
    // Every component in units of 4 x 4 blocks: 8160 x 33 blocks rounded
    // up to 8160 x 36, three times, within what a picture may keep.
    const std::int64_t most
        = readPictureHeader(test::emptyJpeg(JpegShape {65280, 257, 3, 0xC2, 0, 8, 0x44, 0x44}))->coefficientBytes;
    EXPECT_EQ(most, std::int64_t(8160) * 36 * 3 * 128);
    EXPECT_LE(most, maxPictureCoefficientBytes);
    EXPECT_FALSE(readPictureHeader(test::emptyJpeg(JpegShape {640, 480, 3, 0xC0}))->progressive);
    EXPECT_LT(jpeg(30000, 30000).size(), 300U) << "a picture of 900 million pixels in a few hundred bytes";

    // Entropy-coded data: a stuffed 0xFF, fill bytes and a restart marker end
    // nothing; the scan after them is counted.
    const std::string twoScans = jpeg(64, 64, 1);
    const std::size_t secondScan = twoScans.rfind(std::string("\xFF\xDA", 2));
    std::string coded = twoScans;
    coded.insert(secondScan, std::string("\x12\xFF\x00\x34\xFF\xFF\xD3\x56", 8));
    EXPECT_EQ(readPictureHeader(coded)->scans, 2);
    // Cut short after the frame header, a JPEG ends where it is cut, as its
    // decoder ends it.
    EXPECT_EQ(readPictureHeader(twoScans.substr(0, secondScan + 3))->scans, 1);
    // The same a byte at a time; what follows the end marker is never read.
    for (const std::string& bytes :
        {test::zeroPng(120000, 30000), jpeg(30000, 20000, 4), coded, twoScans.substr(0, secondScan + 3),
            test::jpegWithComments(jpeg(64, 64), 70000) + "after the end"})
        EXPECT_EQ(readByteByByte(bytes), readPictureHeader(bytes));
}

// A JPEG segment of `marker` holding `data`.
std::string segment(std::uint8_t marker, const std::string& data)
{
    const std::size_t length = data.size() + 2;
    return std::string {char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + data;
}

// What the walk hands a JPEG's decoder of `bytes`, read `pieceBytes` at a
// time.
std::string handedToTheDecoder(std::string_view bytes, std::size_t pieceBytes)
{
    std::string handed;
    PictureHeaderReader reader(handed);
    for (std::size_t at = 0; at < bytes.size() && reader.read(bytes.substr(at, pieceBytes)); at += pieceBytes) {
    }
    return handed;
}

// The decoder is handed the file without its comments and the application
// segments it would keep or never reads, wherever they stand and whatever
// they hold, and with one 0xFF for a run of fill bytes; the frame, the
// tables, the scans and their coded data (stuffed bytes and restart markers
// among them), and the segments that say how the colours are coded, as they
// are.
TEST(PictureHeader, HandsItsDecoderAJpegWithoutTheSegmentsItNeverReads)
{
    const std::string start("\xFF\xD8", 2);
    const std::string jfif = segment(0xE0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14));
    const std::string adobe = segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x01", 12));
    // What looks like markers inside a segment is read past by its length.
    const std::string comment = segment(0xFE, std::string("\xFF\xD9\xFF\xDA", 4));
    const std::string exif = segment(0xE1, std::string("Exif\0\0MM\0\x2a\0\0\0\x08", 14));
    const std::string profile
        = segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + std::string(300, '\xFF'));
    const std::string others = segment(0xED, "Photoshop 3.0") + segment(0xEF, "") + segment(0xE5, "x");
    const std::string body = jpeg(64, 64, 1).substr(2);
    const std::size_t secondScan = body.rfind(std::string("\xFF\xDA", 2));
    const std::string coded("\x12\xFF\x00\x34\xFF\xFF\xD3\x56", 8);
    const std::string fill("\xFF\xFF\xFF", 3);
    const std::string file = start + jfif + comment + exif + fill + profile + adobe + others
        + body.substr(0, secondScan) + coded + comment + fill + body.substr(secondScan) + "after the end";
    const std::string handed = start + jfif + adobe + body.substr(0, secondScan)
        + std::string("\x12\xFF\x00\x34\xFF\xD3\x56", 7) + body.substr(secondScan);
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), file.size()})
        EXPECT_EQ(handedToTheDecoder(file, piece), handed) << piece << " bytes at a time";
    std::string bytes;
    PictureHeaderReader reader(bytes);
    reader.read(file);
    EXPECT_EQ(reader.header(), readPictureHeader(file));
    EXPECT_EQ(reader.header()->scans, 2);

    // A million empty comments cost the decoder nothing.
    std::string many;
    for (int i = 0; i < 1000000; ++i)
        many += std::string("\xFF\xFE\x00\x02", 4);
    EXPECT_EQ(handedToTheDecoder(start + many + body, 65536), start + body);
    // Nothing of a PNG.
    EXPECT_EQ(handedToTheDecoder(test::zeroPng(64, 64), 65536), "");
}

TEST(PictureHeader, NoHeaderForBytesThatDeclareNoPictureOfAKnownKind)
{
    const std::string png = pngHeader(64, 64);
    std::string secondFrame = jpeg(64, 64);
    secondFrame.insert(secondFrame.size() - 2, jpeg(64, 64).substr(2, 200));
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {
             Case {"empty", ""},
             Case {"text", "picture of a scene"},
             Case {"pngCutInItsHeader", png.substr(0, png.size() - 5)},
             Case {"pngOfWidth0", pngHeader(0, 64)},
             Case {"pngOfHeight0", pngHeader(64, 0)},
             Case {"pngSideBeyondPngs", pngHeader(0x80000000u, 1)},
             Case {"pngWithAnotherChunkFirst",
                 test::pngSignature() + test::pngChunk("tEXt", "a") + test::pngChunk("IHDR", test::ihdrData(4, 4))},
             Case {"gif", "GIF89a\x10\x00\x10\x00\x00\x00\x00"},
             Case {"bmp", std::string("BM") + std::string(60, '\x01')},
             Case {"jpegOfHeight0", jpeg(64, 0)},
             Case {"jpegOfWidth0", jpeg(0, 64)},
             Case {"jpegWiderThanItsDecoderReads", jpeg(65501, 16)},
             Case {"jpegTallerThanItsDecoderReads", jpeg(16, 65501)},
             Case {"jpegOf12Bits", test::emptyJpeg(JpegShape {.precision = 12})},
             Case {"jpegOfSamplingFactorFive", test::emptyJpeg(JpegShape {.firstSampling = 0x51})},
             Case {"jpegOfSamplingFactorZero", test::emptyJpeg(JpegShape {.firstSampling = 0x10})},
             Case {"losslessJpeg", test::emptyJpeg(JpegShape {.frame = 0xC3})},
             Case {"arithmeticJpeg", test::emptyJpeg(JpegShape {.frame = 0xC9})},
             Case {"hierarchicalJpeg", test::emptyJpeg(JpegShape {.frame = 0xC5})},
             Case {"jpegWithASecondFrame", secondFrame},
             Case {"jpegWithAScanBeforeItsFrame", std::string("\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 12)},
             Case {"jpegWithGarbageWhereAMarkerIsDue", std::string("\xFF\xD8\x00", 3) + jpeg(64, 64).substr(2)},
             Case {"jpegCutBeforeItsFrame", jpeg(64, 64).substr(0, 40)},
         }) {
        EXPECT_FALSE(readPictureHeader(c.bytes)) << c.name;
        EXPECT_FALSE(readByteByByte(c.bytes)) << c.name;
        for (const ContentPictureKind kind : {scene, portrait, part, sheet, unpacked, site})
            EXPECT_FALSE(budgetedPictureHeader(c.bytes, kind)) << c.name;
    }
}

// The install check reads headers from files: a PNG's first chunk only, a
// JPEG through to its end; as every content file, only a regular file within its kind's
// limit, and never waiting on the open.
TEST(PictureFileHeader, IsReadAsEveryContentFileAndOnlyAsFarAsItsHeaderNeeds)
{
    test::TempDir dir;
    const auto write = [&dir](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    EXPECT_EQ(budgetedPictureFileHeader(write("small.png", test::zeroPng(64, 32)), scene),
        (PictureHeader {PictureFormat::png, 64, 32}));
    EXPECT_FALSE(budgetedPictureFileHeader(write("bomb.png", test::zeroPng(120000, 120000)), scene));
    EXPECT_EQ(budgetedPictureFileHeader(write("scans.jpg", jpeg(64, 64, 9)), scene)->scans, 10);
    EXPECT_FALSE(budgetedPictureFileHeader(dir / "scans.jpg", portrait));
    EXPECT_FALSE(budgetedPictureFileHeader(write("many-scans.jpg", jpeg(64, 64, maxPictureScans)), scene));
    // Read through, its scans counted past the pieces it is read in.
    EXPECT_EQ(budgetedPictureFileHeader(
                  write("padded.jpg", test::paddedJpeg(jpeg(64, 64, 9), maxPictureBytes - 1000)), scene)
                  ->scans,
        10);

    // Beyond the limit of its kind, whatever its header says.
    const auto grown = write("grown.png", test::zeroPng(64, 64));
    std::filesystem::resize_file(grown, maxPictureBytes + 1);
    EXPECT_FALSE(budgetedPictureFileHeader(grown, scene));
    EXPECT_TRUE(budgetedPictureFileHeader(grown, sheet)) << "within a sheet's limit";

    const test::FifoTrap fifo(dir / "fifo.png");
    EXPECT_FALSE(budgetedPictureFileHeader(dir / "fifo.png", scene));
    EXPECT_FALSE(fifo.heldAReader());
    EXPECT_FALSE(budgetedPictureFileHeader(dir / "absent.png", scene));
    std::filesystem::create_directories(dir / "folder.png");
    EXPECT_FALSE(budgetedPictureFileHeader(dir / "folder.png", scene));
}

} // namespace
} // namespace pellowmar
