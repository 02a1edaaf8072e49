// The install check of staged content: each file held to the limit of its
// kind, each picture to its kind's budget, judged the way the version's
// readers take them; files nobody reads are left alone.
#include "content-store/staged-content-check.h"

#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content/content-catalog.h"
#include "content/content-file-limits.h"
#include "content/product-error.h"
#include "store/sha256-digest.h"
#include "tests/content/picture-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/nested-json.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// A staged folder of one scene picture and one sprite folder with a sheet,
// an atlas and a patch picture, each a small PNG; a case changes one file.
struct StagedFolder {
    std::map<std::string, std::string> files;
    // Sizes the listing gives instead of the bytes' own: the sizes are
    // checked on the listing, which every staged file has passed.
    std::map<std::string, std::int64_t> listedSizes;
    ContentCatalog catalog;

    StagedFolder()
    {
        const std::string png = test::zeroPng(8, 8, 8 * (1 + 8 * 4));
        files = {{"catalog.json", "{}"}, {"performer-directory.json", "{}"}, {"Design/hill/dawn.png", png},
            {"hero/portrait.png", png}, {"hero/manifest.json", R"({"sprite_sheet_alpha": "./frames.png"})"},
            {"hero/frames.png", png}, {"hero/props.json", R"({"atlas": "things.png"})"}, {"hero/things.png", png},
            {"hero/patches/door/open.png", png}, {"hero/registration.json", "{}"}, {"hero/notes.txt", "never read"},
            {"Design/unlisted.txt", "never read"}};
        WorldScene scene;
        scene.id = 1;
        scene.file = "hill//dawn.png";
        catalog.scenes = {scene};
    }

    // Writes the files and checks them.
    void check() const
    {
        test::TempDir dir;
        std::vector<ContentManifest::File> listed;
        for (const auto& [path, bytes] : files) {
            dir.write(path, bytes);
            const auto size = listedSizes.find(path);
            listed.push_back(
                {path, sha256Hex(bytes), size == listedSizes.end() ? std::int64_t(bytes.size()) : size->second});
        }
        checkStagedContent(dir.path(), catalog, listed);
    }
};

struct StagedCase {
    std::string name;
    std::function<void(StagedFolder&)> change;
    bool damaged;
};
void PrintTo(const StagedCase& c, std::ostream* out)
{
    *out << c.name;
}

class StagedContentCheck : public testing::TestWithParam<StagedCase> { };

TEST_P(StagedContentCheck, RefusesWhatIsBeyondItsKindsLimitOrBudget)
{
    StagedFolder folder;
    GetParam().change(folder);
    if (!GetParam().damaged) {
        EXPECT_NO_THROW(folder.check());
        return;
    }
    try {
        folder.check();
        ADD_FAILURE() << "the check passed";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.kind(), ContentError::Kind::damaged);
    }
}

std::vector<StagedCase> stagedCases()
{
    const auto set
        = [](std::string path, std::string bytes) { return [path, bytes](StagedFolder& f) { f.files[path] = bytes; }; };
    const auto beyond = [](std::string path, std::size_t limit) {
        return [path, limit](StagedFolder& f) {
            f.files.emplace(path, "{}");
            f.listedSizes[path] = std::int64_t(limit) + 1;
        };
    };
    // A data file whose member no reader looks at holds arrays `depth` deep.
    const auto nested = [](std::size_t depth) { return test::withUnreadMember("{}", test::nestedArrays(depth)); };
    const std::string zeros = test::zeroPng(120000, 120000);
    const std::string jpegBomb = test::emptyJpeg({30000, 30000});
    return {
        {"asWritten", [](StagedFolder&) {}, false},
        {"sceneOfZeros", set("Design/hill/dawn.png", zeros), true},
        {"sceneJpegBomb", set("Design/hill/dawn.png", jpegBomb), true},
        {"sceneJpeg", set("Design/hill/dawn.png", test::emptyJpeg({640, 480})), false},
        // A progressive photograph in full colour at the budget, with a
        // megabyte and a half of comments its decoder is never handed.
        {"sceneFullColourJpegAtItsBudget",
            set("Design/hill/dawn.png", test::jpegWithComments(test::emptyJpeg({4096, 4096}), 3 << 19)), false},
        {"sceneNoPicture", set("Design/hill/dawn.png", "text"), true},
        {"sceneBeyondItsLimit", beyond("Design/hill/dawn.png", maxPictureBytes), true},
        {"portraitJpeg", set("hero/portrait.png", test::emptyJpeg({64, 64})), true},
        {"portraitBeyondItsBudget", set("hero/portrait.png", test::zeroPng(4097, 4096)), true},
        // Within the pixel budget but beyond the longest side: the decode
        // would hold rows of that width. A panorama within both is read.
        {"scenePanorama", set("Design/hill/dawn.png", test::zeroPng(20000, 800)), false},
        {"sceneJpegPanorama", set("Design/hill/dawn.png", test::emptyJpeg({20000, 800})), false},
        {"sceneAtItsWidestSide", set("Design/hill/dawn.png", test::zeroPng(65535, 256)), false},
        {"sceneWiderThanItsSide", set("Design/hill/dawn.png", test::zeroPng(65536, 1)), true},
        {"sceneJpegWiderThanItsDecoderReads", set("Design/hill/dawn.png", test::emptyJpeg({65501, 16})), true},
        {"portraitOneRowOfTheWholeBudget", set("hero/portrait.png", test::zeroPng(1 << 24, 1)), true},
        {"sheetWiderThanItsSide", set("hero/frames.png", test::zeroPng(32769, 1)), true},
        {"atlasTallerThanItsSide", set("hero/things.png", test::zeroPng(1, 16385)), true},
        {"patchPictureWiderThanItsSide", set("hero/patches/door/open.png", test::zeroPng(16385, 1)), true},
        {"sheetAtItsBudget", set("hero/frames.png", test::zeroPng(16384, 16384)), false},
        {"sheetBeyondItsBudget", set("hero/frames.png", test::zeroPng(16384, 16385)), true},
        {"sheetBeyondAPicturesLimitWithinASheets",
            [](StagedFolder& f) { f.listedSizes["hero/frames.png"] = std::int64_t(maxPictureBytes) + 1; }, false},
        {"sheetBeyondItsLimit", beyond("hero/frames.png", maxSpriteSheetBytes), true},
        {"atlasBeyondAPartsBudget", set("hero/things.png", test::zeroPng(4097, 4096)), true},
        {"patchPictureBeyondAPartsBudget", set("hero/patches/door/open.png", test::zeroPng(4097, 4096)), true},
        {"patchPictureOfZeros", set("hero/patches/door/open.png", zeros), true},
        {"spriteDataBeyondItsLimit", beyond("hero/registration.json", maxSpriteDataBytes), true},
        {"performanceDocumentBeyondItsLimit", beyond("hero/performance.json", maxPerformanceDocumentBytes), true},
        {"catalogBeyondItsLimit", beyond("catalog.json", maxSceneListingBytes), true},
        // The JSON texts of a sprite folder are measured as their readers
        // would parse them, members nobody reads included; a document its
        // readers cannot read at all is theirs to drop.
        {"performanceDocumentNestedToTheLimit", set("hero/performance.json", nested(maxJsonNesting - 1)), false},
        {"performanceDocumentNestedPastIt", set("hero/performance.json", nested(maxJsonNesting)), true},
        {"spriteDataNestedPastIt", set("hero/registration.json", nested(maxJsonNesting)), true},
        {"performanceDocumentBeyondTheValueBudget",
            set("hero/performance.json",
                test::withUnreadMember("{}", test::arrayOf(test::nestedArrays(maxJsonNesting - 2), 8000))),
            true},
        {"malformedPerformanceDocument", set("hero/performance.json", "{\"a\":"), false},
        {"directoryBeyondItsLimit", beyond("performer-directory.json", maxPerformerDirectoryBytes), true},
        {"aFileNobodyReads", set("hero/notes.txt", zeros), false},
        {"aPictureNobodyReads", set("Design/unlisted.png", zeros), false},
        // Which picture is the sheet and which the atlas, the data files say;
        // without them a picture is read by nobody.
        {"sheetNamedByNoManifest",
            [](StagedFolder& f) {
                f.files.erase("hero/manifest.json");
                f.files["hero/frames.png"] = test::zeroPng(120000, 120000);
            },
            false},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, StagedContentCheck, testing::ValuesIn(stagedCases()),
    [](const testing::TestParamInfo<StagedCase>& info) { return info.param.name; });

TEST(IndexFileLimits, AreCheckedOnTheManifestsSizes)
{
    const auto file = [](std::string path, std::size_t size) {
        return ContentManifest::File {std::move(path), std::string(64, 'a'), std::int64_t(size)};
    };
    EXPECT_NO_THROW(checkIndexFileLimits({file("catalog.json", maxSceneListingBytes),
        file("performer-directory.json", maxPerformerDirectoryBytes), file("Design/a.png", maxSpriteSheetBytes)}));
    EXPECT_THROW(checkIndexFileLimits({file("stories.json", maxSceneListingBytes + 1)}), ContentError);
    EXPECT_THROW(
        checkIndexFileLimits({file("performer-directory.json", maxPerformerDirectoryBytes + 1)}), ContentError);
}

// What a check of staged content finds wrong with it is damaged content; a
// failure of the machine's own is not.
TEST(CheckingStagedContent, TellsDamagedContentFromOtherFailures)
{
    const auto kindOf = [](const std::function<void()>& check) -> std::string {
        try {
            checkingStagedContent(check);
            return "passed";
        } catch (const ContentError& error) {
            return error.kind() == ContentError::Kind::damaged ? "damaged" : "another content error";
        } catch (const FileError&) {
            return "file error";
        } catch (const ProductError&) {
            return "product error";
        }
    };
    EXPECT_EQ(kindOf([] {}), "passed");
    EXPECT_EQ(kindOf([] { throw ProductError::invalidContent(); }), "damaged");
    EXPECT_EQ(kindOf([] { parseJson("{"); }), "damaged");
    EXPECT_EQ(kindOf([] { throw ContentError::damaged(); }), "damaged");
    EXPECT_EQ(kindOf([] { throw ContentError::refused(); }), "another content error");
    EXPECT_EQ(kindOf([] { throw ProductError::storageUnavailable(); }), "product error");
    EXPECT_EQ(kindOf([] { throw FileError("read", "catalog.json", EIO); }), "file error");
}

} // namespace
} // namespace pellowmar
