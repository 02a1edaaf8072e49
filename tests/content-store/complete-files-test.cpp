/*
 * Tests whether a performer's files are all present in a version folder, asked once of the folder
 * itself and once of a VersionIndex read from it. TwoPerformerVersion builds the shared folder: it
 * writes the index files, both pictures and alpha's sprite files, plus a manifest that also lists
 * beta's sprite files, so alpha is complete and beta is not. IndexAnswers spoils that folder in
 * one way per case, then requires every question asked of the index to give the same answer as the
 * same question asked of the folder. The last two tests check that an index keeps what it read
 * after the files change, and that it installs the performer directory only from a clean reading.
 */
#include "content-store/content-library.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/version-index.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"
#include "tests/support/case-name.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// One version folder with two document performers: "alpha" with every file in
// place, "beta" whose sprite folder is listed but missing.
struct TwoPerformerVersion {
    // The folder the constructor fills; every test reads its files through its path.
    test::VersionFolder version;
    // The manifest lists beta's three sprite files, which the constructor never writes, so beta is
    // listed but incomplete.
    std::vector<std::string> paths {"catalog.json", "performer-directory.json", "alpha-sprite/manifest.json",
        "alpha-sprite/registration.json", "alpha-sprite/sprite-sheet-alpha.png", "Design/s1.png",
        "beta-sprite/manifest.json", "beta-sprite/registration.json", "beta-sprite/sprite-sheet-alpha.png",
        "Design/s2.png"};

    // Scenes and listings are set before writeIndex, which writes what they hold at that moment;
    // the manifest is written last, from paths.
    TwoPerformerVersion()
    {
        // Scene 1 belongs to alpha and shows picture s1; scene 2 belongs to beta and shows s2.
        version.scenes = {test::makeScene(1, "alpha", "s1"), test::makeScene(2, "beta", "s2")};
        // Each listing names its performer's own scene: alpha has scene 1, beta has scene 2.
        version.listings
            = std::vector<Json> {test::documentListing("alpha", 0, {1}), test::documentListing("beta", 1, {2})};
        version.writeIndex();
        // Both pictures exist, so in the base folder beta lacks only its sprite files.
        version.writePictures({1, 2});
        // Only alpha's sprite files get a placeholder body; beta's stay missing even though the
        // manifest names them.
        for (const char* name : {"manifest.json", "registration.json", "sprite-sheet-alpha.png"})
            version.dir.write(std::string("alpha-sprite/") + name, "{}");
        version.writeManifest(paths);
    }

    // Finds the id among the folder's playable performers, so tests get the Performer the catalog
    // describes. An id not found yields a bare Performer with only its id set, which lets a test
    // ask about a performer the version does not have.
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

// Alpha is complete, beta lacks its sprite files, and an unknown performer counts as incomplete.
TEST(CompleteFiles, EveryFileOfThePerformerMustBeInTheFolder)
{
    test::TempDir container;
    ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    EXPECT_TRUE(library.hasCompleteFiles(v.performer("alpha"), v.version.path()));
    EXPECT_FALSE(library.hasCompleteFiles(v.performer("beta"), v.version.path()));
    EXPECT_FALSE(library.hasCompleteFiles(v.performer("nobody"), v.version.path()));

    // Removing one of alpha's listed pictures after the first check turns the answer to false, so
    // the earlier answer is not reused.
    fs::remove(v.version.path() / "Design/s1.png");
    EXPECT_FALSE(library.hasCompleteFiles(v.performer("alpha"), v.version.path()));
}

TEST(CompleteFiles, TheRemoteManifestDecidesWhenItIsValid)
{
    test::TempDir container;
    ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    // Alpha is taken before any remote manifest exists, so it comes from the unspoiled folder.
    const Performer alpha = v.performer("alpha");
    // A valid remote manifest that no longer lists alpha's sprites.
    v.version.writeManifest({"catalog.json", "performer-directory.json", "Design/s1.png"}, ".remote-manifest.json");
    // A valid remote manifest wins over the installed one: alpha's files are on disk and in the
    // installed manifest, yet the answer is false.
    EXPECT_FALSE(library.hasCompleteFiles(alpha, v.version.path()));
    // An invalid one is skipped in favour of the installed manifest.
    v.version.writeManifest({"../outside"}, ".remote-manifest.json");
    EXPECT_TRUE(library.hasCompleteFiles(alpha, v.version.path()));
    // With the installed manifest gone and the remote one invalid, no manifest is usable and the
    // answer is false.
    fs::remove(v.version.path() / ".manifest.json");
    EXPECT_FALSE(library.hasCompleteFiles(alpha, v.version.path()));
}

// Asking about a folder that is not the live version leaves the performer directory as it was:
// alpha has a listing afterwards exactly when it had one before.
TEST(CompleteFiles, AskingAboutAVersionThatIsNotLiveInstallsNothing)
{
    test::TempDir container;
    ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    const auto before = PerformerDirectory::listing("alpha");
    ASSERT_TRUE(library.hasCompleteFiles(v.performer("alpha"), v.version.path()));
    EXPECT_EQ(PerformerDirectory::listing("alpha").has_value(), before.has_value());
}

// Reduces performers to their ids in order, so lists compare with EXPECT_EQ and print readably
// when they differ.
std::vector<std::string> idsOf(const std::vector<Performer>& performers)
{
    std::vector<std::string> ids;
    for (const Performer& performer : performers)
        ids.push_back(performer.id);
    return ids;
}

// The launch reads a version's index files once and asks its questions of
// that reading: each answer is the one the files give, for versions whose
// files are right and versions whose files are wrong in each way.
struct IndexCase {
    const char* name;
    // Changes the folder after the performers are taken and before the index is read.
    std::function<void(TwoPerformerVersion&)> spoil;
};
// Lets gtest show the case name instead of raw bytes in failure output.
void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.name; }

class IndexAnswers : public testing::TestWithParam<IndexCase> { };

// For every case, the index must match the folder on the playable list, the list awaiting update,
// each performer's completeness, the complete subset and its order, and overall completeness.
TEST_P(IndexAnswers, AreTheFilesOwn)
{
    test::TempDir container;
    const ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    // Performers are taken before spoiling, so they still describe the good catalog even in the
    // cases that break it.
    const std::vector<Performer> performers {v.performer("alpha"), v.performer("beta")};
    GetParam().spoil(v);
    const fs::path folder = v.version.path();
    const VersionIndex index = VersionIndex::read(folder);
    EXPECT_EQ(idsOf(index.playablePerformers()), idsOf(playablePerformers(folder)));
    EXPECT_EQ(idsOf(index.performersAwaitingUpdate()), idsOf(performersAwaitingUpdate(folder)));
    // Built from the folder's answers in alpha-then-beta order; performersWithCompleteFiles must
    // give the same ids in the same order.
    std::vector<Performer> complete;
    for (const Performer& performer : performers) {
        EXPECT_EQ(library.hasCompleteFiles(performer, index), library.hasCompleteFiles(performer, folder))
            << performer.id;
        if (library.hasCompleteFiles(performer, folder))
            complete.push_back(performer);
    }
    EXPECT_EQ(idsOf(library.performersWithCompleteFiles(index)), idsOf(complete));
    EXPECT_EQ(library.isComplete(index), library.isComplete(folder));
}

INSTANTIATE_TEST_SUITE_P(Versions, IndexAnswers,
    testing::Values(IndexCase {"complete", [](TwoPerformerVersion&) {}},
        IndexCase {"noManifest", [](TwoPerformerVersion& v) { fs::remove(v.version.path() / ".manifest.json"); }},
        IndexCase {"remoteManifestWithoutAlpha",
            [](TwoPerformerVersion& v) {
                // The remote manifest lists only the two index files, so neither performer's
                // sprites nor pictures are listed.
                v.version.writeManifest({"catalog.json", "performer-directory.json"}, ".remote-manifest.json");
            }},
        IndexCase {"malformedCatalog", [](TwoPerformerVersion& v) { v.version.dir.write("catalog.json", "{"); }},
        IndexCase {"malformedDirectory",
            [](TwoPerformerVersion& v) { v.version.dir.write("performer-directory.json", "[]"); }},
        IndexCase {"missingPicture", [](TwoPerformerVersion& v) { fs::remove(v.version.path() / "Design/s1.png"); }},
        IndexCase {"missingSpriteFile",
            [](TwoPerformerVersion& v) { fs::remove(v.version.path() / "alpha-sprite/registration.json"); }},
        IndexCase {"missingIndexFile",
            [](TwoPerformerVersion& v) {
                // The manifest lists stories.json, which the folder never has, and only one of
                // alpha's three sprite files.
                v.version.writeManifest({"catalog.json", "performer-directory.json", "stories.json",
                    "alpha-sprite/manifest.json", "Design/s1.png"});
            }},
        IndexCase {"bothComplete",
            [](TwoPerformerVersion& v) {
                // Writing beta's sprite files makes both performers complete.
                for (const char* name : {"manifest.json", "registration.json", "sprite-sheet-alpha.png"})
                    v.version.dir.write(std::string("beta-sprite/") + name, "{}");
            }},
        // Beta's scene shows alpha's picture, which is missing.
        IndexCase {"aSharedPictureMissing",
            [](TwoPerformerVersion& v) {
                for (const char* name : {"manifest.json", "registration.json", "sprite-sheet-alpha.png"})
                    v.version.dir.write(std::string("beta-sprite/") + name, "{}");
                // Both scenes now show s1, so removing s1 leaves neither performer complete.
                v.version.scenes = {test::makeScene(1, "alpha", "s1"), test::makeScene(2, "beta", "s1")};
                v.version.writeIndex();
                fs::remove(v.version.path() / "Design/s1.png");
            }},
        IndexCase {"betaNeedsAnUpdate",
            [](TwoPerformerVersion& v) {
                // Beta's listing gains an extra requirement; whatever that does to beta, the index
                // and the folder must agree.
                v.version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1}),
                    test::documentListing("beta", 1, {2}, {"core.future@9"})};
                v.version.writeIndex();
            }}),
    test::NamedByContent());

// After the three index files are overwritten with text that is not JSON, the index still gives
// the playable list, completeness and catalog it read before.
TEST(VersionIndex, AnswersFromWhatItReadOnce)
{
    test::TempDir container;
    const ContentLibrary library {SharedStore(container.path())};
    TwoPerformerVersion v;
    const Performer alpha = v.performer("alpha");
    const fs::path folder = v.version.path();
    const std::vector<std::string> playable = idsOf(playablePerformers(folder));
    const bool complete = library.isComplete(folder);
    // The read sits after the folder answers are taken and before the files are spoiled; moved
    // below the writes, it would read the spoiled files.
    const VersionIndex index = VersionIndex::read(folder);

    // The files change on disk; the reading does not.
    for (const char* file : {"catalog.json", "performer-directory.json", ".manifest.json"})
        v.version.dir.write(file, "not read again");
    EXPECT_EQ(idsOf(index.playablePerformers()), playable);
    EXPECT_TRUE(library.hasCompleteFiles(alpha, index));
    EXPECT_EQ(library.isComplete(index), complete);
    ASSERT_TRUE(index.hasCatalog());
    EXPECT_EQ(index.catalog().scenes.size(), 2u);

    // Installing puts what was read in place.
    EXPECT_NO_THROW(index.installDirectory());
    EXPECT_TRUE(PerformerDirectory::listing("alpha"));
    EXPECT_TRUE(PerformerDirectory::listing("beta"));
}

// installDirectory follows the catalog-loading rules: a good reading installs; a directory that
// parses but is invalid throws ProductError with invalidContent and keeps the earlier
// installation; a catalog that fails to parse throws JsonError.
TEST(VersionIndex, InstallsOrRefusesAsLoadingTheCatalogDoes)
{
    TwoPerformerVersion good;
    VersionIndex::read(good.version.path()).installDirectory();
    ASSERT_TRUE(PerformerDirectory::listing("alpha"));

    // A directory that does not read: invalid content, the installed one stays.
    TwoPerformerVersion spoiled;
    // Well-formed JSON with an empty performers list is rejected as content, and
    // directoryInstallable reports this before any install is tried.
    spoiled.version.dir.write("performer-directory.json", R"({"format":2,"performers":[],"copy":{}})");
    const VersionIndex refused = VersionIndex::read(spoiled.version.path());
    EXPECT_FALSE(refused.directoryInstallable());
    try {
        refused.installDirectory();
        ADD_FAILURE() << "installed";
    } catch (const ProductError& error) {
        EXPECT_EQ(error.kind(), ProductError::Kind::invalidContent);
    }
    // Alpha's listing from the good install survives the refused one.
    EXPECT_TRUE(PerformerDirectory::listing("alpha"));

    // A catalog that does not read: its own error.
    TwoPerformerVersion unreadable;
    // A truncated catalog leaves the index without a catalog; both installDirectory and catalog()
    // rethrow the parse error.
    unreadable.version.dir.write("catalog.json", "{");
    const VersionIndex noCatalog = VersionIndex::read(unreadable.version.path());
    EXPECT_FALSE(noCatalog.hasCatalog());
    EXPECT_THROW(noCatalog.installDirectory(), JsonError);
    EXPECT_THROW(noCatalog.catalog(), JsonError);
}

} // namespace
} // namespace pellowmar
