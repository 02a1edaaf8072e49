// Pictures at their budget: 4096 x 4096 at 16 bits a sample, the largest a
// portrait or a scene picture may declare and the costliest to decode. A
// thumbnail of one is the platform's whole picture scaled, made while
// holding the thumbnail and a few rows; the portrait check reads a version's
// portraits of that size holding as little, and still refuses one damaged
// at its very end.
#include "content-store/content-error.h"
#include "content-store/portrait-check.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "content/version-index.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"
#include "tests/content/picture-comparison.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/allocation-meter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t slack = std::size_t(256) << 10;

const int budgetSide = int(std::sqrt(double(maxPortraitPixels)));

// Made once for the program: a few seconds of deflating.
const std::string& budgetPicture()
{
    static const std::string bytes = test::rampPng(std::uint32_t(budgetSide), 16);
    return bytes;
}

// The platform's decoding of it, premultiplied: 64 MiB, made once too.
const QImage& platform()
{
    static const QImage picture = test::platformPicture(budgetPicture());
    return picture;
}

TEST(PictureAtBudget, AThumbnailIsThePlatformsPictureScaledAndHoldsLittleMoreThanItself)
{
    ASSERT_EQ(std::int64_t(budgetSide) * budgetSide, maxScenePicturePixels);
    test::TempDir dir;
    dir.write("picture.png", budgetPicture());
    for (const auto& [kind, side] : {std::pair {ContentPictureKind::portrait, 320},
             std::pair {ContentPictureKind::scenePicture, 768}}) {
        SCOPED_TRACE(side);
        std::size_t peak = 0;
        QImage thumbnail;
        {
            test::AllocationMeter meter;
            thumbnail = readPictureThumbnail(dir / "picture.png", kind, side);
            peak = meter.peakBytes();
        }
        ASSERT_EQ(thumbnail.size(), QSize(side, side));
        if (test::AllocationMeter::available()) {
            EXPECT_LE(peak, std::size_t(side) * side * 4 + slack);
        }
        // The platform's whole picture, averaged here: a level apart for its
        // own rounding when it premultiplies, one more where a sum falls
        // halfway between two levels.
        EXPECT_LE(test::differenceOf(thumbnail, test::areaAverage(platform(), QSize(side, side))).largest, 2);
    }
}

TEST(PictureAtBudget, ThePortraitCheckReadsPortraitsAtTheBudgetAndRefusesOneDamagedAtItsEnd)
{
    test::VersionFolder version;
    version.scenes = {test::makeScene(1, "alpha", "s1"), test::makeScene(2, "beta", "s2")};
    version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1}), test::documentListing("beta", 1, {2})};
    version.writeIndex();
    std::vector<ContentManifest::File> files;
    for (const char* path : {"catalog.json", "performer-directory.json", "Design/s1.png", "Design/s2.png"})
        files.push_back({path, std::string(64, 'a'), 1});
    for (const std::string performer : {"alpha", "beta"}) {
        for (const char* file : {"manifest.json", "registration.json", "sprite-sheet-alpha.png", "portrait.png"})
            files.push_back({performer + "-sprite/" + file, std::string(64, 'a'), 1});
    }
    const VersionIndex index = VersionIndex::read(version.path());
    version.dir.write("alpha-sprite/portrait.png", budgetPicture());
    version.dir.write("beta-sprite/portrait.png", budgetPicture());

    std::size_t peak = 0;
    {
        test::AllocationMeter meter;
        EXPECT_NO_THROW(verifyPortraits(version.path(), index.directory(), index.catalog(), files));
        peak = meter.peakBytes();
    }
    // The check's thumbnail and the reading of the index files it needs.
    if (test::AllocationMeter::available()) {
        EXPECT_LE(peak, std::size_t(320) * 320 * 4 + 4 * slack);
    }

    // One byte of the image data changed just before its CRC.
    std::string damaged = budgetPicture();
    const std::size_t lastData = damaged.size() - 12 - 4 - 1;
    damaged[lastData] = char(damaged[lastData] ^ 0x01);
    version.dir.write("beta-sprite/portrait.png", damaged);
    EXPECT_THROW(verifyPortraits(version.path(), index.directory(), index.catalog(), files), ContentError);
    // Cut before its end.
    version.dir.write("beta-sprite/portrait.png", budgetPicture().substr(0, budgetPicture().size() - 20));
    EXPECT_THROW(verifyPortraits(version.path(), index.directory(), index.catalog(), files), ContentError);
}

} // namespace
} // namespace pellowmar
