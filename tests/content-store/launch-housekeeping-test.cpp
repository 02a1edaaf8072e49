/*
 * Tests that ContentLibrary::launchHousekeeping settles the store before a launch, and that
 * discardCurrentContent clears the live version. Housekeeping promotes a staged version only when
 * it is installed and drops it otherwise. It returns a preview pin to its online version, clears
 * staging folders, and prunes old versions unless a performer in use may need them. It never
 * follows a link, and it reads the live version's index once while installing that version's
 * performer directory. Each test builds its store from the fixture's writeStore,
 * installStoreVersion and pointer helpers, then calls housekeeping and inspects the folder.
 */
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-library.h"
#include "content/performer-directory.h"
#include "content/version-index.h"
#include "tests/content-store/content-store-fixture.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

const std::string a = "aaaa0001";
const std::string b = "bbbb0002";

// The helpers below write through the fixture's container and library, so every path lands in the
// same store that housekeeping scans.
class LaunchHousekeeping : public test::ContentStoreFixture, public testing::Test {
protected:
    // An installed version whose manifest lists `paths`.
    fs::path version(const std::string& name, const std::vector<std::string>& paths = {"catalog.json"})
    {
        // Each listed path gets a placeholder digest of 64 'a' characters and size 1, and the
        // files themselves are not written. Only the listing matters here, so `paths` decides
        // which performer files a version counts as holding.
        Json files = Json::array();
        for (const std::string& path : paths)
            files.push_back({{"path", path}, {"sha256", std::string(64, 'a')}, {"size", 1}});
        writeStore(fs::path(name) / ".manifest.json", dumpJson(Json {{"format", 1}, {"version", name}, {"files", files}}));
        return installStoreVersion(name);
    }

    // Writes a pointer file such as current.json or staged.json at the store's top level, naming
    // `version`.
    void point(std::string_view name, const std::string& version) { writeStore(name, pointer(version)); }
    // Gives nullopt when the current pointer is absent, which is how the tests see a pointer
    // removed.
    std::optional<std::string> current() const { return library.readPointer(ContentLibrary::currentPointerName); }
    // symlink_status keeps a link from being followed, so a dangling link or a link to a folder
    // still counts as present.
    bool inStore(const std::string& name) const { return fs::exists(fs::symlink_status(library.storeFolder() / name)); }

    // A performer in use that the live content cannot serve: a published desktop
    // of a performer nobody knows, which does not load.
    void useUnknownPerformer(const std::string& id)
    {
        container.write(fs::path(SharedStore::stateFolderPath) / "desktop.json",
            R"({"schema":3,"composition":{"performer":")" + id + R"("}})");
    }
    // The record gives each downloaded performer's sprite folder, previous sprites and scene
    // files. Housekeeping uses it to tell which versions hold files of a performer it must keep.
    void recordDownloaded(const Json& entries)
    {
        container.write(fs::path(SharedStore::stateFolderPath) / "downloaded-performers.json", dumpJson(entries));
    }
};

// With no current pointer there is no live version, so the result is nullopt. The .staging-1
// folder is removed, while the plain file named keep beside it stays.
TEST_F(LaunchHousekeeping, AnEmptyStoreHasNoLiveVersionButLosesItsStaging)
{
    const fs::path stale = container.write("Library/Caches/dev.pellowmar.app/ContentStaging/.staging-1/a.png", "x");
    const fs::path other = container.write("Library/Caches/dev.pellowmar.app/ContentStaging/keep", "x");
    EXPECT_EQ(library.launchHousekeeping(), std::nullopt);
    EXPECT_FALSE(fs::exists(stale.parent_path()));
    EXPECT_TRUE(fs::exists(other));
}

// b is installed and staged, so it becomes current, staged.json goes, and the replaced version a
// is pruned. The result reports the change and carries an index already read from b's folder.
TEST_F(LaunchHousekeeping, AStagedVersionGoesLiveAndTheOldOneIsPruned)
{
    version(a);
    const fs::path staged = version(b);
    point("current.json", a);
    point("staged.json", b);
    const auto live = library.launchHousekeeping();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->folder, staged);
    EXPECT_TRUE(live->changed);
    ASSERT_TRUE(live->index);
    EXPECT_EQ(live->index->folder(), staged);
    EXPECT_EQ(current(), b);
    EXPECT_FALSE(inStore("staged.json"));
    EXPECT_FALSE(inStore(a));
}

// b holds a picture but no manifest, so it is not installed. The staged pointer is dropped,
// current stays at a, and changed is false.
TEST_F(LaunchHousekeeping, AStagedVersionThatIsNotInstalledIsDropped)
{
    version(a);
    writeStore(fs::path(b) / "Design/x.png", "x");
    point("current.json", a);
    point("staged.json", b);
    const auto live = library.launchHousekeeping();
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->changed);
    EXPECT_EQ(current(), a);
    EXPECT_FALSE(inStore("staged.json"));
}

// The pin makes b current and records a as the online version. Housekeeping points current back to
// a, removes the pin and reports a change.
TEST_F(LaunchHousekeeping, APreviewPinReturnsToTheOnlineVersion)
{
    version(a);
    version(b);
    point("current.json", b);
    writeStore("preview.json", R"({"version":")" + b + R"(","online":")" + a + R"(","performers":[]})");
    const auto live = library.launchHousekeeping();
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->changed);
    EXPECT_EQ(current(), a);
    EXPECT_FALSE(inStore("preview.json"));
}

// An unparseable pin takes the current pointer with it, so nullopt sends the launch to a first
// download.
TEST_F(LaunchHousekeeping, AnUnreadablePreviewPinSendsTheLaunchToTheFirstDownload)
{
    version(a);
    point("current.json", a);
    writeStore("preview.json", "not a pin");
    EXPECT_EQ(library.launchHousekeeping(), std::nullopt);
    EXPECT_FALSE(inStore("preview.json"));
    EXPECT_FALSE(inStore("current.json"));
}

// zeta is in use, but no downloaded-performer record says where its files are, so no version can
// be shown to be unused and a survives even though b is live.
TEST_F(LaunchHousekeeping, APerformerInUseWithoutARecordKeepsEveryVersion)
{
    version(a);
    version(b);
    point("current.json", b);
    useUnknownPerformer("zeta");
    library.launchHousekeeping();
    EXPECT_TRUE(inStore(a));
}

// The record keeps oldSprite through previousSprites and keeps scene through Design/z.png.
// portraitOnly lists only zeta's portrait, which keeps nothing. The unreadable version and the
// store-level .staging-1 and notes folders stay because no manifest shows them unused.
TEST_F(LaunchHousekeeping, VersionsHoldingFilesOfAKeptPerformerStay)
{
    const std::string portraitOnly = "cccc0003";
    const std::string oldSprite = "dddd0004";
    const std::string scene = "eeee0005";
    const std::string unreadable = "ffff0006";
    version(a);
    point("current.json", a);
    version(portraitOnly, {"catalog.json", "zeta-sprite/portrait.png"});
    version(oldSprite, {"catalog.json", "old-sprite/sheet.png"});
    version(scene, {"catalog.json", "Design/z.png"});
    // The version is installed first and its manifest then overwritten with "{", so it exists but
    // cannot be parsed.
    installStoreVersion(unreadable);
    writeStore(fs::path(unreadable) / ".manifest.json", "{");
    writeStore(".staging-1/zeta-sprite/portrait.png", "x");
    writeStore("notes/readme", "x");
    useUnknownPerformer("zeta");
    recordDownloaded(Json::array({{{"id", "zeta"}, {"name", "Zeta"}, {"sprite", "zeta-sprite"},
        {"previousSprites", {"old-sprite"}}, {"scenes", {"Design/z.png"}}}}));

    library.launchHousekeeping();
    EXPECT_TRUE(inStore(a));
    EXPECT_FALSE(inStore(portraitOnly)) << "a portrait alone keeps nothing";
    EXPECT_TRUE(inStore(oldSprite));
    EXPECT_TRUE(inStore(scene));
    EXPECT_TRUE(inStore(unreadable));
    EXPECT_TRUE(inStore(".staging-1")) << "without a manifest nothing says it is unused";
    EXPECT_TRUE(inStore("notes"));
}

TEST_F(LaunchHousekeeping, NeverFollowsALink)
{
    version(a);
    point("current.json", a);
    test::TempDir outside;
    const fs::path precious = outside.write("precious/file", "keep me");
    fs::create_directories(library.storeFolder());
    // b in the store and .staging-link under the staging parent are directory links to the same
    // outside folder. Removing either must delete only the link and leave precious/file intact.
    fs::create_directory_symlink(precious.parent_path(), library.storeFolder() / b);
    fs::create_directories(library.stagingParent());
    fs::create_directory_symlink(precious.parent_path(), library.stagingParent() / ".staging-link");

    library.launchHousekeeping();
    EXPECT_EQ(readFile(precious), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(library.stagingParent() / ".staging-link")));
}

// a has only a picture and no manifest, so discarding removes the pointers and leaves a's folder.
// b is installed through version(), and discarding it removes b's folder as well.
TEST_F(LaunchHousekeeping, DiscardingALiveVersionWithoutCatalogRemovesOnlyThePointers)
{
    writeStore(fs::path(a) / "Design/x.png", "x");
    point("current.json", a);
    writeStore("preview.json", "{}");
    library.discardCurrentContent();
    EXPECT_FALSE(inStore("current.json"));
    EXPECT_FALSE(inStore("preview.json"));
    EXPECT_TRUE(inStore(a));

    version(b);
    point("current.json", b);
    library.discardCurrentContent();
    EXPECT_FALSE(inStore(b));
}

// Housekeeping reads the live version's index files once, hands them to the
// launch, and makes its performer directory the process's: the performers in
// use, and the saved performer after it, are known by what the app plays.
TEST_F(LaunchHousekeeping, ReadsTheLiveVersionOnceAndInstallsItsDirectory)
{
    // The catalog gives scene 7 to zeta, and the directory defines zeta with sceneIDs [7]. Before
    // housekeeping the process directory does not know zeta; afterwards it does, and the index has
    // loaded the one scene.
    const fs::path live = version(a, {"catalog.json", "performer-directory.json"});
    writeStore(fs::path(a) / "catalog.json",
        R"({"scenes":[{"id":7,"key":"zeta/s7","performer":"zeta","name":"n","style":"s","description":"d",)"
        R"("category":"c","file":"zeta/s7.png"}]})");
    writeStore(fs::path(a) / "performer-directory.json",
        R"({"format":1,"copy":{},"performers":[{"id":"zeta","order":0,"name":"z","summary":"s",)"
        R"("category":"freePerformance","layouts":"all","sprite":"zeta-sprite","clips":["walk"],)"
        R"("portrait":{"clip":"walk","frame":0},"pixelArt":false,"sceneIDs":[7],"aliases":[],)"
        R"("engine":{"kind":"document"},"requires":[]}]})");
    point("current.json", a);
    ASSERT_FALSE(PerformerDirectory::performer("zeta"));

    const auto housekept = library.launchHousekeeping();
    ASSERT_TRUE(housekept);
    ASSERT_TRUE(housekept->index);
    EXPECT_EQ(housekept->index->folder(), live);
    ASSERT_TRUE(housekept->index->hasCatalog());
    EXPECT_EQ(housekept->index->catalog().scenes.size(), 1u);
    EXPECT_TRUE(PerformerDirectory::performer("zeta"));
}

} // namespace
} // namespace pellowmar
