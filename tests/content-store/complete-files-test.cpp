#include "content-store/content-library.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// One version folder with two document performers: "alpha" with every file in
// place, "beta" whose sprite folder is listed but missing.
struct TwoPerformerVersion {
    test::VersionFolder version;
    std::vector<std::string> paths {"catalog.json", "performer-directory.json", "alpha-sprite/manifest.json",
        "alpha-sprite/registration.json", "alpha-sprite/sprite-sheet-alpha.png", "Design/s1.png",
        "beta-sprite/manifest.json", "beta-sprite/registration.json", "beta-sprite/sprite-sheet-alpha.png",
        "Design/s2.png"};

    TwoPerformerVersion()
    {
        version.scenes = {test::makeScene(1, "alpha", "s1"), test::makeScene(2, "beta", "s2")};
        version.listings
            = std::vector<Json> {test::documentListing("alpha", 0, {1}), test::documentListing("beta", 1, {2})};
        version.writeIndex();
        version.writePictures({1, 2});
        for (const char* name : {"manifest.json", "registration.json", "sprite-sheet-alpha.png"})
            version.dir.write(std::string("alpha-sprite/") + name, "{}");
        version.writeManifest(paths);
    }

    Performer performer(const std::string& id) const
    {
        for (const Performer& candidate : playablePerformers(version.path())) {
            if (candidate.id == id)
                return candidate;
        }
        Performer unknown;
        unknown.id = id;
        return unknown;
    }
};

TEST(CompleteFiles, EveryFileOfThePerformerMustBeInTheFolder)
{
    test::TempDir container;
    ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    EXPECT_TRUE(library.hasCompleteFiles(v.performer("alpha"), v.version.path()));
    EXPECT_FALSE(library.hasCompleteFiles(v.performer("beta"), v.version.path()));
    EXPECT_FALSE(library.hasCompleteFiles(v.performer("nobody"), v.version.path()));

    fs::remove(v.version.path() / "Design/s1.png");
    EXPECT_FALSE(library.hasCompleteFiles(v.performer("alpha"), v.version.path()));
}

TEST(CompleteFiles, TheRemoteManifestDecidesWhenItIsValid)
{
    test::TempDir container;
    ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    const Performer alpha = v.performer("alpha");
    // A valid remote manifest that no longer lists alpha's sprites.
    v.version.writeManifest({"catalog.json", "performer-directory.json", "Design/s1.png"}, ".remote-manifest.json");
    EXPECT_FALSE(library.hasCompleteFiles(alpha, v.version.path()));
    // An invalid one is skipped in favour of the installed manifest.
    v.version.writeManifest({"../outside"}, ".remote-manifest.json");
    EXPECT_TRUE(library.hasCompleteFiles(alpha, v.version.path()));
    fs::remove(v.version.path() / ".manifest.json");
    EXPECT_FALSE(library.hasCompleteFiles(alpha, v.version.path()));
}

TEST(CompleteFiles, AskingAboutAVersionThatIsNotLiveInstallsNothing)
{
    test::TempDir container;
    ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    const auto before = PerformerDirectory::listing("alpha");
    ASSERT_TRUE(library.hasCompleteFiles(v.performer("alpha"), v.version.path()));
    EXPECT_EQ(PerformerDirectory::listing("alpha").has_value(), before.has_value());
}

} // namespace
} // namespace pellowmar
