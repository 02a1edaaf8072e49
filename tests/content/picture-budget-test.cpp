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
        // A scene picture, a portrait and a part: 4096 x 4096, in any shape
        // within 16384 a side.
        {"sceneAtItsBudget", pngHeader(4096, 4096), scene, true},
        {"sceneOneRowBeyond", pngHeader(4096, 4097), scene, false},
        {"sceneAtItsBudgetAndWidestSide", pngHeader(16384, 1024), scene, true},
        {"sceneAtItsBudgetAndTallestSide", pngHeader(1024, 16384), scene, true},
        {"sceneWiderThanItsSide", pngHeader(16385, 1), scene, false},
        {"sceneTallerThanItsSide", pngHeader(1, 16385), scene, false},
        {"sceneOneColumnOfTheWholeBudget", pngHeader(1, 1 << 24), scene, false},
        {"sceneOneRowOfTheWholeBudget", pngHeader(1 << 24, 1), scene, false},
        {"sceneLongerThanTheBudgetOnOneSide", pngHeader((1 << 24) + 1, 1), scene, false},
        {"sceneOfZerosDeclaring120000Square", test::zeroPng(120000, 120000), scene, false},
        {"sceneOfTheLargestPngSides", pngHeader(0x7FFFFFFF, 0x7FFFFFFF), scene, false},
        {"portraitAtItsBudget", pngHeader(4096, 4096), portrait, true},
        {"portraitBeyond", pngHeader(4097, 4096), portrait, false},
        {"portraitAtItsWidestSide", pngHeader(16384, 1024), portrait, true},
        {"portraitWiderThanItsSide", pngHeader(16385, 1), portrait, false},
        {"portraitTallerThanItsSide", pngHeader(1, 16385), portrait, false},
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
        // JPEG: scene pictures only, and within 100 scans.
        // A progressive JPEG keeps all its coefficients: at the budget with
        // its colour at half resolution, in full colour up to 48 MiB of them
        // (2896 x 2896 takes 362 x 362 blocks of 128 bytes, three times).
        {"progressiveJpegSceneAtItsBudget", jpeg420(4096, 4096), scene, true},
        {"progressiveJpegDeclaring30000Square", jpeg420(30000, 30000), scene, false},
        {"progressiveJpegOneRowBeyond", jpeg420(4096, 4097), scene, false},
        {"progressiveJpegAtItsWidestSide", jpeg420(16384, 1024), scene, true},
        {"progressiveJpegWiderThanItsSide", jpeg420(16385, 1), scene, false},
        {"progressiveJpegOfTheLargestJpegWidth", jpeg420(65535, 256), scene, false},
        {"progressiveFullColourJpegAtItsBudget", jpeg(4096, 4096), scene, false},
        {"progressiveFullColourJpegOfAllItsCoefficients", jpeg(2896, 2896), scene, true},
        {"progressiveFullColourJpegOfABlockColumnMore", jpeg(2904, 2896), scene, false},
        {"progressiveGreyJpegAtItsBudget", jpeg(4096, 4096, 0, 1), scene, true},
        {"baselineFullColourJpegAtItsBudget", test::emptyJpeg(JpegShape {4096, 4096, 3, 0xC0}), scene, true},
        {"baselineFullColourJpegOfTwoScansAtItsBudget", test::emptyJpeg(JpegShape {4096, 4096, 3, 0xC0, 1}), scene,
            false},
        {"baselineJpegScene", test::emptyJpeg(JpegShape {640, 480, 3, 0xC0}), scene, true},
        {"extendedJpegScene", test::emptyJpeg(JpegShape {640, 480, 3, 0xC1}), scene, true},
        {"greyJpegScene", jpeg(640, 480, 0, 1), scene, true},
        {"jpegSceneOfAHundredScans", jpeg(640, 480, maxPictureScans - 1), scene, true},
        {"jpegSceneOfAHundredAndOneScans", jpeg(640, 480, maxPictureScans), scene, false},
        {"jpegSceneOfAThousandScans", jpeg(64, 64, 1000), scene, false},
        // Comments, EXIF and colour profiles, which its decoder keeps:
        // within a mebibyte in all.
        {"jpegSceneOfAMebibyteOfComments", test::jpegWithComments(jpeg(640, 480), 1 << 20), scene, true},
        {"jpegSceneOfAByteMoreComments", test::jpegWithComments(jpeg(640, 480), (1 << 20) + 1), scene, false},
        {"cmykJpegScene", jpeg(640, 480, 0, 4), scene, false},
        {"twoComponentJpegScene", jpeg(640, 480, 0, 2), scene, false},
        {"jpegPortrait", jpeg(64, 64), portrait, false},
        {"jpegPortraitDeclaring30000Square", jpeg(30000, 30000), portrait, false},
        {"jpegPart", jpeg(64, 64), part, false},
        {"jpegSheet", jpeg(64, 64), sheet, false},
        // A portrait of the web site: PNG or JPEG, 4096 x 4096 in any shape
        // within 16384 a side.
        {"sitePngAtItsBudget", pngHeader(4096, 4096), site, true},
        {"sitePngOneRowBeyond", pngHeader(4096, 4097), site, false},
        {"sitePngAtItsWidestSide", pngHeader(16384, 1024), site, true},
        {"sitePngWiderThanItsSide", pngHeader(16385, 1), site, false},
        {"siteJpegTallerThanItsSide", jpeg(1, 16385), site, false},
        {"siteJpegAtItsBudget", jpeg420(4096, 4096), site, true},
        {"siteFullColourJpegAtItsBudget", jpeg(4096, 4096), site, false},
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
    EXPECT_EQ(readPictureHeader(test::jpegWithComments(jpeg(64, 64), 70000))->keptSegmentBytes, 70000);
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
