/*
 * Exercises loadContentCatalog and the version queries built on it. A parameterised table shows
 * that each kind of broken catalog fails as invalid content without installing a directory. Other
 * tests cover the optional story and performer lists, installation only on request, overlong scene
 * texts dropped with a log line, and read and parse errors passing through unchanged.
 * FivePerformers builds a version with complete, incomplete and unsupported performers. Against it
 * the file queries and the manifest-driven playablePerformers and performersAwaitingUpdate are
 * checked.
 */
#include "content/content-catalog-loading.h"

#include "base/file.h"
#include "base/json.h"
#include "content-catalog-loading-fixtures.h"
#include "content-fixtures.h"
#include "content/content-file-limits.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "performance/performance-document.h"
#include "tests/support/case-name.h"
#include "text/content-text-limits.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

using test::VersionFolder;

WorldScene scene(std::int64_t id, const std::string& performer)
{
    // The slug "s<id>" gives the key "<performer>/s<id>" and the picture "s<id>.png", which the
    // FivePerformers paths rely on.
    return test::makeScene(id, performer, "s" + std::to_string(id));
}

std::vector<std::string> idsOf(const std::vector<Performer>& performers)
{
    std::vector<std::string> ids;
    for (const Performer& performer : performers)
        ids.push_back(performer.id);
    return ids;
}

std::vector<std::string> pathsOf(const std::vector<ContentManifest::File>& files)
{
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path);
    return paths;
}

std::vector<ContentManifest::File> manifestFiles(const std::vector<std::string>& paths)
{
    // Only the paths matter to the queries tested; digest and size are fixed.
    std::vector<ContentManifest::File> files;
    for (const std::string& path : paths)
        files.push_back({path, std::string(64, 'a'), 7});
    return files;
}

// A version with catalog scenes 1, 2 (alpha), story scenes 3 (beta) and
// performer scenes 4 (gamma).
void fillThreeLists(VersionFolder& version)
{
    version.scenes = {scene(1, "alpha"), scene(2, "alpha")};
    version.storyScenes = std::vector<WorldScene> {scene(3, "beta")};
    version.performerScenes = std::vector<WorldScene> {scene(4, "gamma")};
}

struct BrokenCase {
    std::string name;
    std::function<void(VersionFolder&)> change;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenCatalogs : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenCatalogs, failAsInvalidContentWithoutInstalling)
{
    VersionFolder version;
    fillThreeLists(version);
    // Each case starts from a valid three-list version with a single listing for alpha, applies
    // its change, and only then writes the index.
    version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1})};
    GetParam().change(version);
    version.writeIndex();
    // Recorded before loading because an earlier test in the same process may already have
    // installed a directory; the no-install check below is meaningful only when nothing was
    // installed yet.
    const bool pristine = test::directoryIsPristine();
    try {
        loadContentCatalog(version.catalogFile(), true);
        FAIL() << "loaded";
    } catch (const ProductError& error) {
        EXPECT_EQ(error.kind(), ProductError::Kind::invalidContent);
    }
    if (pristine) {
        EXPECT_TRUE(test::directoryIsPristine());
    }
}

// Each case breaks one rule. Ids must be unique within and across the three lists, and keys must
// be too: storyKeyEqualsCatalogKey gives story scene 3 the key "alpha/s1" already held by scene 1.
// maskPointOutside puts a mask point at 1.2, invalidScene sets an id of 0, and
// directoryCannotBeInstalled adds a second listing with id alpha.
INSTANTIATE_TEST_SUITE_P(Table, BrokenCatalogs,
    testing::Values(BrokenCase {"repeatedCatalogID", [](VersionFolder& v) { v.scenes[1].id = 1; }},
        BrokenCase {"storyReusesCatalogID", [](VersionFolder& v) { (*v.storyScenes)[0].id = 2; }},
        BrokenCase {"performerSceneReusesStoryID", [](VersionFolder& v) { (*v.performerScenes)[0].id = 3; }},
        BrokenCase {"performerSceneReusesCatalogID", [](VersionFolder& v) { (*v.performerScenes)[0].id = 1; }},
        BrokenCase {"storyKeyEqualsCatalogKey",
            [](VersionFolder& v) {
                (*v.storyScenes)[0] = test::makeScene(3, "alpha", "s1");
            }},
        BrokenCase {"maskPointOutside",
            [](VersionFolder& v) {
                v.scenes[0].occlusionMasks = std::map<std::string, std::vector<std::vector<std::vector<double>>>> {
                    {"tree", {{{0, 0}, {1.2, 0}, {0, 1}}}}};
            }},
        BrokenCase {"invalidScene", [](VersionFolder& v) { (*v.performerScenes)[0].id = 0; }},
        BrokenCase {"directoryCannotBeInstalled",
            [](VersionFolder& v) { v.listings->push_back(test::documentListing("alpha", 1, {2})); }}),
    test::NamedByContent());

TEST(CatalogLoading, readsTheOptionalListsAndInstallsOnlyWhenAsked)
{
    VersionFolder version;
    fillThreeLists(version);
    version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1})};
    version.writeIndex();

    // With install false the lists are read back exactly, but PerformerDirectory still knows no
    // alpha.
    const ContentCatalog catalog = loadContentCatalog(version.catalogFile(), false);
    EXPECT_EQ(catalog.scenes, version.scenes);
    EXPECT_EQ(catalog.storyScenes, *version.storyScenes);
    EXPECT_EQ(catalog.performerScenes, *version.performerScenes);
    EXPECT_FALSE(PerformerDirectory::listing("alpha"));

    // Loading the same file with install true returns an equal catalog and installs the directory.
    EXPECT_EQ(loadContentCatalog(version.catalogFile(), true), catalog);
    EXPECT_TRUE(PerformerDirectory::listing("alpha"));
    EXPECT_EQ(idsOf(*PerformerDirectory::performers()), std::vector<std::string> {"alpha"});

    VersionFolder bare;
    bare.scenes = {scene(1, "alpha")};
    bare.writeIndex();
    // A version with only catalog.json yields empty story and performer lists instead of an error.
    const ContentCatalog plain = loadContentCatalog(bare.catalogFile(), false);
    EXPECT_TRUE(plain.storyScenes.empty());
    EXPECT_TRUE(plain.performerScenes.empty());
}

// Scene texts longer than any real one: a name gives way to the scene's slug,
// a label or description to nothing, and the log says which was dropped. Rows
// of a megabyte and of a megabyte below a scene listing's limit, each in a
// file of its own.
class OverlongSceneTexts : public testing::TestWithParam<std::size_t> { };

TEST_P(OverlongSceneTexts, AreNotUsed)
{
    VersionFolder version;
    fillThreeLists(version);
    // The name row gives way to the slug "s1", and the description, one byte over the prose limit,
    // is cleared. Other fields of the same scene and all of scene 2 keep their values.
    const std::string row(GetParam(), 'x');
    version.scenes[0].name = row;
    version.scenes[0].description = std::string(longestContentText(ContentTextKind::prose) + 1, 'x');
    (*version.storyScenes)[0].style = row;
    (*version.performerScenes)[0].category = row;
    version.writeIndex();

    // stderr is captured to read the log lines the loader writes.
    testing::internal::CaptureStderr();
    const ContentCatalog catalog = loadContentCatalog(version.catalogFile(), false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(catalog.scenes[0].name, "s1");
    EXPECT_EQ(catalog.scenes[0].description, "");
    EXPECT_EQ(catalog.scenes[0].style, version.scenes[0].style);
    EXPECT_EQ(catalog.scenes[1], version.scenes[1]);
    EXPECT_EQ(catalog.storyScenes[0].style, "");
    EXPECT_EQ(catalog.storyScenes[0].name, "s3");
    EXPECT_EQ(catalog.performerScenes[0].category, "");
    // Logged lines carry the length, e.g. " (1048576 bytes)" in the 1 MiB case. The whole log must
    // stay under 1000 bytes, so no text is echoed.
    const std::string bytes = " (" + std::to_string(row.size()) + " bytes)";
    EXPECT_NE(log.find("catalog.json: the name of scene \"alpha/s1\"" + bytes), std::string::npos) << log;
    EXPECT_NE(log.find("catalog.json: the description of scene \"alpha/s1\""), std::string::npos) << log;
    EXPECT_NE(log.find("stories.json: the style of scene \"beta/s3\"" + bytes), std::string::npos) << log;
    EXPECT_NE(log.find("performer-scenes.json: the category of scene \"gamma/s4\"" + bytes), std::string::npos) << log;
    EXPECT_LT(log.size(), 1000u) << "the log holds lines, never the texts";
}

// Rows of 1 MiB and of the listing limit minus 1 MiB; shifting right by 20 names each case in
// whole MiB.
INSTANTIATE_TEST_SUITE_P(Rows, OverlongSceneTexts,
    testing::Values(std::size_t(1) << 20, maxSceneListingBytes - (std::size_t(1) << 20)),
    [](const testing::TestParamInfo<std::size_t>& info) { return std::to_string(info.param >> 20) + "MiB"; });

TEST(CatalogLoading, readingAndDecodingErrorsPassUnchanged)
{
    VersionFolder version;
    version.dir.write("catalog.json", "not json");
    EXPECT_THROW(loadContentCatalog(version.catalogFile(), true), JsonError);
    // Valid JSON of the wrong shape still surfaces as JsonError.
    version.dir.write("catalog.json", R"({"scenes": 3})");
    EXPECT_THROW(loadContentCatalog(version.catalogFile(), true), JsonError);
    version.dir.write("catalog.json", R"({"scenes": []})");
    // A valid catalog does not save the load when stories.json cannot be parsed.
    version.dir.write("stories.json", "[");
    EXPECT_THROW(loadContentCatalog(version.catalogFile(), true), JsonError);
    VersionFolder empty;
    // No catalog.json was written, so reading it fails with FileError.
    EXPECT_THROW(loadContentCatalog(empty.catalogFile(), true), FileError);
}

// A version with five performers: alpha and beta complete (beta needs a
// capability this build lacks), gamma without its sheet in the manifest, delta
// without its second picture, and epsilon complete with a portrait.
struct FivePerformers {
    VersionFolder version;
    std::vector<std::string> paths;

    FivePerformers()
    {
        // Only the index files reach the disk; sprites and pictures exist only as manifest paths.
        // The paths leave out gamma's sheet and Design/s5.png, delta's second picture.
        version.scenes = {scene(1, "alpha"), scene(2, "beta"), scene(3, "gamma"), scene(4, "delta"),
            scene(5, "delta"), scene(6, "epsilon")};
        version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1}),
            test::documentListing("beta", 1, {2}, {"core.timeline@1", "core.hologram@9"}),
            test::documentListing("gamma", 2, {3}), test::documentListing("delta", 3, {4, 5}),
            test::documentListing("epsilon", 4, {6})};
        paths = {"catalog.json", "performer-directory.json"};
        for (const char* id : {"alpha", "beta", "gamma", "delta", "epsilon"}) {
            const std::string sprite = std::string(id) + "-sprite/";
            for (const char* name : {"manifest.json", "registration.json", "sprite-sheet-alpha.png"}) {
                if (std::string(id) != "gamma" || std::string(name) != "sprite-sheet-alpha.png")
                    paths.push_back(sprite + name);
            }
        }
        paths.push_back("epsilon-sprite/portrait.png");
        paths.push_back("epsilon-sprite/notes.txt");
        for (const char* picture : {"Design/s1.png", "Design/s2.png", "Design/s3.png", "Design/s4.png", "Design/s6.png"})
            paths.push_back(picture);
        version.writeIndex();
    }
};

TEST(VersionQueries, completeSupportedAndUnsupportedFollowTheManifestAndTheListings)
{
    FivePerformers five;
    const ContentCatalog catalog = loadContentCatalog(five.version.catalogFile(), true);
    const auto files = manifestFiles(five.paths);
    // gamma lacks its sheet and delta lacks s5, so only alpha, beta and epsilon are complete.
    // supportedPerformers then drops beta for its capability, and unsupportedPerformers keeps beta
    // alone. An empty manifest leaves nobody complete.
    EXPECT_EQ(idsOf(completePerformers(catalog, files)), (std::vector<std::string> {"alpha", "beta", "epsilon"}));
    EXPECT_EQ(idsOf(supportedPerformers(catalog, files)), (std::vector<std::string> {"alpha", "epsilon"}));
    EXPECT_EQ(idsOf(unsupportedPerformers(catalog, files)), std::vector<std::string> {"beta"});
    EXPECT_TRUE(completePerformers(catalog, {}).empty());

    // Portraits: epsilon's alone, alpha's sprite files; beta is not supported.
    EXPECT_EQ(pathsOf(requiredFiles(catalog, files)),
        (std::vector<std::string> {"alpha-sprite/manifest.json", "alpha-sprite/registration.json",
            "alpha-sprite/sprite-sheet-alpha.png", "epsilon-sprite/portrait.png"}));
}

TEST(VersionQueries, sceneFilesKeepTheIndexTheSpriteFolderAndThePictures)
{
    FivePerformers five;
    const ContentCatalog catalog = loadContentCatalog(five.version.catalogFile(), false);
    // Scene 99 has no catalog scene and adds no file.
    Performer epsilon;
    epsilon.id = "epsilon";
    epsilon.sprite = "epsilon-sprite";
    epsilon.sceneIDs = {6, 99};
    // The result holds the index files, every manifest path under "epsilon-sprite/" including
    // notes.txt, and the picture of scene 6.
    EXPECT_EQ(pathsOf(sceneFiles(epsilon, catalog, manifestFiles(five.paths))),
        (std::vector<std::string> {"catalog.json", "performer-directory.json", "epsilon-sprite/manifest.json",
            "epsilon-sprite/registration.json", "epsilon-sprite/sprite-sheet-alpha.png", "epsilon-sprite/portrait.png",
            "epsilon-sprite/notes.txt", "Design/s6.png"}));
    // A folder whose name merely starts like the sprite folder is not it.
    epsilon.sprite = "epsilon";
    // stories.json is kept as an index file even though this version wrote no story list.
    EXPECT_EQ(pathsOf(sceneFiles(epsilon, catalog, manifestFiles({"epsilon-sprite/manifest.json", "stories.json"}))),
        std::vector<std::string> {"stories.json"});
}

struct ManifestCase {
    std::string name;
    std::function<void(FivePerformers&)> write;
    std::vector<std::string> playable;
    std::vector<std::string> awaiting;
};

void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

class InstalledVersionQueries : public testing::TestWithParam<ManifestCase> {};

TEST_P(InstalledVersionQueries, answerFromTheFirstGoodManifest)
{
    FivePerformers five;
    // Each case writes its manifests into the folder; both queries then read them from disk.
    GetParam().write(five);
    EXPECT_EQ(idsOf(playablePerformers(five.version.path())), GetParam().playable);
    EXPECT_EQ(idsOf(performersAwaitingUpdate(five.version.path())), GetParam().awaiting);
}

std::vector<std::string> without(std::vector<std::string> paths, const std::string& path)
{
    std::erase(paths, path);
    return paths;
}

// With no manifest nothing is playable. .remote-manifest.json wins over .manifest.json, so
// dropping Design/s1.png loses alpha. An unreadable or invalid remote manifest falls back to the
// local one. A catalog that is an array, or a directory of format 2, empties both answers.
INSTANTIATE_TEST_SUITE_P(Table, InstalledVersionQueries,
    testing::Values(ManifestCase {"none", [](FivePerformers&) {}, {}, {}},
        ManifestCase {"local", [](FivePerformers& f) { f.version.writeManifest(f.paths); }, {"alpha", "epsilon"},
            {"beta"}},
        ManifestCase {"remoteWins",
            [](FivePerformers& f) {
                f.version.writeManifest(f.paths);
                f.version.writeManifest(without(f.paths, "Design/s1.png"), ".remote-manifest.json");
            },
            {"epsilon"}, {"beta"}},
        ManifestCase {"unreadableRemoteSkipped",
            [](FivePerformers& f) {
                f.version.writeManifest(f.paths);
                f.version.dir.write(".remote-manifest.json", "{");
            },
            {"alpha", "epsilon"}, {"beta"}},
        ManifestCase {"invalidRemoteSkipped",
            [](FivePerformers& f) {
                f.version.writeManifest(f.paths);
                f.version.writeManifest({"../outside"}, ".remote-manifest.json");
            },
            {"alpha", "epsilon"}, {"beta"}},
        ManifestCase {"brokenCatalog",
            [](FivePerformers& f) {
                f.version.writeManifest(f.paths);
                f.version.dir.write("catalog.json", "[]");
            },
            {}, {}},
        ManifestCase {"brokenDirectory",
            [](FivePerformers& f) {
                f.version.writeManifest(f.paths);
                f.version.dir.write("performer-directory.json", R"({"format": 2, "performers": [], "copy": {}})");
            },
            {}, {}}),
    test::NamedByContent());

// The content store asks these questions of staged and previewed versions; the
// running app must keep playing the directory it installed.
TEST(VersionQueries, askingAboutAVersionLeavesTheInstalledDirectory)
{
    VersionFolder live;
    live.scenes = {scene(1, "alpha")};
    live.listings = std::vector<Json> {test::documentListing("alpha", 0, {1})};
    live.writeIndex();
    // Installs a one-performer directory first, so the queries on the staged version below can be
    // shown to leave it untouched.
    loadContentCatalog(live.catalogFile(), true);

    FivePerformers staged;
    staged.version.writeManifest(staged.paths);
    EXPECT_EQ(idsOf(playablePerformers(staged.version.path())), (std::vector<std::string> {"alpha", "epsilon"}));
    EXPECT_EQ(idsOf(performersAwaitingUpdate(staged.version.path())), std::vector<std::string> {"beta"});
    EXPECT_EQ(idsOf(*PerformerDirectory::performers()), std::vector<std::string> {"alpha"});
    EXPECT_FALSE(PerformerDirectory::listing("epsilon"));
}

TEST(VersionQueries, aVersionWithoutDirectoryIsJudgedByTheBuiltInRoster)
{
    // With no performer-directory.json the built-in roster is used: mira is playable once the
    // manifest holds her sprite files and a picture for each of her scenes.
    const Performer& mira = Performer::builtIn().front();
    VersionFolder version;
    std::vector<std::string> paths {"catalog.json"};
    for (const std::string& path : spriteFiles(mira))
        paths.push_back(path);
    for (std::int64_t id : mira.sceneIDs) {
        version.scenes.push_back(scene(id, mira.id));
        paths.push_back("Design/s" + std::to_string(id) + ".png");
    }
    version.writeIndex();
    version.writeManifest(paths);
    EXPECT_EQ(idsOf(playablePerformers(version.path())), std::vector<std::string> {mira.id});
    EXPECT_TRUE(performersAwaitingUpdate(version.path()).empty());
}

TEST(VersionQueries, directoryCapabilitiesAreThoseOfThePerformanceDocuments)
{
    EXPECT_EQ(directoryCapabilities(), PerformanceDocument::supportedCapabilities());
    // Only unsupported capabilities come back, in input order; core.clip@1, given twice, is
    // supported and dropped.
    EXPECT_EQ(missingCapabilities({"core.clip@1", "core.hologram@9", "native.aying@2", "core.clip@1"}),
        (std::vector<std::string> {"core.hologram@9", "native.aying@2"}));
}

} // namespace
} // namespace pellowmar
