/*
 * Tests LocalContentStorage and LocalDataUsage. entries() scans the content store, the staging
 * folder and the caches, and tags each file with the performer that owns it, if any. Scene files
 * are tagged through the catalog or the downloaded-performer record and sprite files through their
 * folder, while portraits, pointers and cache files stay untagged. Links are left out when found
 * inside the store, and they raise a FileError when they stand in for the store or sit in staging.
 * removePerformer deletes a performer's scenes across versions, rewrites the manifests and drops
 * its receipts. pruneUnusedPerformers removes a retired performer only once every check of the
 * journal and the saved arrangements allows it.
 */
#include "base/file.h"
#include "base/json.h"
#include "content-store/local-content-storage.h"
#include "content-store/local-data-usage.h"
#include "content/content-catalog-loading.h"
#include "store/sha256-digest.h"
#include "store/widget-receipt.h"
#include "tests/content-store/content-store-fixture.h"
#include "tests/content/content-fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

const std::string a = "aaaa0001";
const std::string b = "bbbb0002";

class LocalStorage : public test::ContentStoreFixture, public testing::Test {
protected:
    // The storage is built over a SharedStore at the container path, so it scans the same store
    // the fixture's library writes.
    LocalContentStorage storage {SharedStore(container.path())};

    // A version whose catalog gives scene 1 to alpha ("a.png") and scene 2 to
    // beta ("b.png"), with the given files listed in its manifest.
    void version(const std::string& name, const std::map<std::string, std::string>& files, bool remoteManifest = true)
    {
        Json scenes = Json::array({test::makeScene(1, "alpha", "a").toJson(), test::makeScene(2, "beta", "b").toJson()});
        writeStore(fs::path(name) / "catalog.json", dumpJson(Json {{"scenes", scenes}}));
        Json listed = Json::array();
        // Each file is written and listed with its real digest and size, so the manifest matches
        // the bytes on disk.
        for (const auto& [path, bytes] : files) {
            writeStore(fs::path(name) / path, bytes);
            listed.push_back({{"path", path}, {"sha256", sha256Hex(bytes)}, {"size", bytes.size()}});
        }
        const std::string manifest = dumpJson(Json {{"format", 1}, {"version", name}, {"files", listed}});
        writeStore(fs::path(name) / ".manifest.json", manifest);
        // With remoteManifest false the version has only .manifest.json, which the removal test
        // relies on.
        if (remoteManifest)
            writeStore(fs::path(name) / ".remote-manifest.json", manifest);
    }

    void recordDownloaded(const Json& entries)
    {
        container.write(fs::path(SharedStore::stateFolderPath) / "downloaded-performers.json", dumpJson(entries));
    }

    // Keys are container-relative paths with forward slashes, so expectations compare plain
    // strings on any platform.
    std::map<std::string, std::optional<std::string>> owners() const
    {
        std::map<std::string, std::optional<std::string>> result;
        for (const auto& entry : storage.entries())
            result[fs::relative(entry.url, container.path()).generic_string()] = entry.performer;
        return result;
    }

    // Builds the container-relative path of an entry inside the content store, matching the keys
    // from owners().
    static std::string store(const std::string& relative)
    {
        return (fs::path(SharedStore::stateFolderPath) / SharedStore::contentStoreName / relative).generic_string();
    }
};

TEST_F(LocalStorage, AttributesEveryFileAndCountsNoLink)
{
    version(a, {{"Design/a.png", "A"}, {"Design/c.png", "C"}, {"gamma-sprite/sheet.png", "G"},
                   {"gamma-sprite/portrait.png", "P"}});
    writeStore("current.json", pointer(a));
    recordDownloaded(Json::array({{{"id", "gamma"}, {"name", "Gamma"}, {"sprite", "gamma-sprite"},
        {"scenes", {"Design/c.png"}}}}));
    // The staging and cache files must be listed but belong to no performer.
    container.write("Library/Caches/dev.pellowmar.app/ContentStaging/.staging-1/x.png", "staged");
    container.write("Library/Caches/dev.pellowmar.app/read-3.json", "{}");
    test::TempDir outside;
    outside.write("secret/file", std::string(100000, 's'));
    // One link leads to a folder holding a 100000-byte file and one leads to that file. No scanned
    // path may contain "linked", and every entry counted must have at least one byte.
    fs::create_directory_symlink(outside / "secret", library.storeFolder() / a / "linked");
    fs::create_symlink(outside / "secret/file", library.storeFolder() / "linked-file");

    const auto found = owners();
    EXPECT_EQ(found.at(store(a + "/Design/a.png")), "alpha") << "the catalog names the scene's performer";
    EXPECT_EQ(found.at(store(a + "/Design/c.png")), "gamma");
    EXPECT_EQ(found.at(store(a + "/gamma-sprite/sheet.png")), "gamma");
    // The portrait sits in gamma's sprite folder yet stays untagged.
    EXPECT_EQ(found.at(store(a + "/gamma-sprite/portrait.png")), std::nullopt) << "portraits are shared";
    EXPECT_EQ(found.at(store("current.json")), std::nullopt);
    EXPECT_EQ(found.at("Library/Caches/dev.pellowmar.app/ContentStaging/.staging-1/x.png"), std::nullopt);
    EXPECT_EQ(found.at("Library/Caches/dev.pellowmar.app/read-3.json"), std::nullopt);
    for (const auto& [path, performer] : found)
        EXPECT_EQ(path.find("linked"), std::string::npos) << path;
    for (const auto& entry : storage.entries())
        EXPECT_GT(entry.bytes, 0) << entry.url;
}

// A link in place of the store folder fails with EACCES, and a link inside a staging folder fails
// with EPERM.
TEST_F(LocalStorage, LinksInPlaceOfTheStoreOrInTheStagingFail)
{
    test::TempDir outside;
    fs::create_directories(library.storeFolder().parent_path());
    fs::create_directory_symlink(outside.path(), library.storeFolder());
    try {
        storage.entries();
        FAIL() << "scanned through a linked store";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EACCES);
    }
    // The store link is removed so that the second scan reaches the staging check.
    fs::remove(library.storeFolder());

    fs::create_directories(library.stagingParent() / ".staging-1");
    fs::create_symlink(outside.path(), library.stagingParent() / ".staging-1/link");
    try {
        storage.entries();
        FAIL() << "scanned a staging folder with a link";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EPERM);
    }
}

TEST_F(LocalStorage, RemovingAPerformerRepairsTheManifestsAndItsReceipts)
{
    version(a, {{"Design/a.png", "A1"}, {"Design/b.png", "B1"}, {"alpha-sprite/portrait.png", "P"}});
    version(b, {{"Design/a.png", "A2"}, {"Design/b.png", "B2"}}, false);
    const std::string oldManifest = readFile(library.storeFolder() / b / ".manifest.json");
    // The receipts' scene ids resolve through the installed scene maps.
    loadContentCatalog(library.storeFolder() / a / "catalog.json", true);
    const SharedStore store(container.path());
    // Slot 0 shows scene 1 (alpha) and slot 1 shows scene 2 (beta). Only slot 0's receipt should
    // be removed.
    for (const auto& [slot, scene] : {std::pair {0, 1}, std::pair {1, 2}})
        container.write(fs::relative(store.receiptURL(slot), container.path()),
            dumpJson(WidgetReceipt {Uuid::random(), slot, scene, Date::now(), 100, 100, std::nullopt}.toJson()));

    storage.removePerformer("alpha");
    for (const std::string& version : {a, b}) {
        EXPECT_FALSE(fs::exists(library.storeFolder() / version / "Design/a.png"));
        EXPECT_TRUE(fs::exists(library.storeFolder() / version / "Design/b.png"));
        const auto manifest = ContentManifest::fromJson(parseJson(readFile(library.storeFolder() / version / ".manifest.json")));
        EXPECT_TRUE(std::none_of(manifest.files.begin(), manifest.files.end(),
            [](const auto& file) { return file.path == "Design/a.png"; }));
    }
    // The portrait is not alpha's own file, so it survives the removal.
    EXPECT_TRUE(fs::exists(library.storeFolder() / a / "alpha-sprite/portrait.png"));
    // b had no remote manifest; after the removal its remote manifest equals b's installed
    // manifest from before.
    EXPECT_EQ(readFile(library.storeFolder() / b / ".remote-manifest.json"), oldManifest);
    EXPECT_FALSE(fs::exists(store.receiptURL(0)));
    EXPECT_TRUE(fs::exists(store.receiptURL(1)));
}

TEST(LocalDataUsage, TheTotalCountsSharedKnownAndRetiredBytes)
{
    LocalDataUsage usage;
    usage.otherBytes = 10;
    usage.animations = {{Performer::builtIn()[0], 5}, {Performer::builtIn()[1], 7}};
    usage.retired = {{"zeta", "Zeta", 3}};
    // The total adds the other bytes, both animations and the retired performer: 10 + 5 + 7 + 3 =
    // 25.
    EXPECT_EQ(usage.totalBytes(), 25);
}

class RetiredPrune : public LocalStorage {
protected:
    // Every test starts with version a holding zeta's sprite sheet and scene, and a record naming
    // both, so only the journal and the arrangements decide the prune.
    RetiredPrune()
    {
        version(a, {{"zeta-sprite/sheet.png", "Z"}, {"Design/z.png", "z"}});
        recordDownloaded(Json::array({{{"id", "zeta"}, {"name", "Zeta"}, {"sprite", "zeta-sprite"},
            {"scenes", {"Design/z.png"}}}}));
    }
    void journal(const std::string& json)
    {
        container.write(fs::path(SharedStore::stateFolderPath) / "app-upgrade.json", json);
    }
    bool zetaStays() const { return fs::exists(library.storeFolder() / a / "zeta-sprite/sheet.png"); }
};

// The prune is held back in turn by a missing journal, an install in progress, a pending
// arrangement that cannot be parsed, and one that names zeta. Only once the last pending file is
// gone does it delete both of zeta's files.
TEST_F(RetiredPrune, RemovesARetiredPerformerNothingUses)
{
    LocalContentStorage::pruneUnusedPerformers(SharedStore(container.path()));
    EXPECT_TRUE(zetaStays()) << "without a journal nothing is retired";

    journal(R"({"supported":[],"retired":["zeta"],"installing":{"version":"2.0","build":2}})");
    LocalContentStorage::pruneUnusedPerformers(SharedStore(container.path()));
    EXPECT_TRUE(zetaStays()) << "nothing is removed while an update installs";

    journal(R"({"supported":[],"retired":["zeta"]})");
    container.write(fs::path(SharedStore::stateFolderPath) / "pending-desktop.json", "[]");
    LocalContentStorage::pruneUnusedPerformers(SharedStore(container.path()));
    EXPECT_TRUE(zetaStays()) << "an unreadable arrangement may name it";

    container.write(fs::path(SharedStore::stateFolderPath) / "pending-desktop.json", R"({"performer":"zeta"})");
    LocalContentStorage::pruneUnusedPerformers(SharedStore(container.path()));
    EXPECT_TRUE(zetaStays()) << "a pending arrangement uses it";

    fs::remove(container / SharedStore::stateFolderPath / "pending-desktop.json");
    LocalContentStorage::pruneUnusedPerformers(SharedStore(container.path()));
    EXPECT_FALSE(zetaStays());
    EXPECT_FALSE(fs::exists(library.storeFolder() / a / "Design/z.png"));
}

// A draft that cannot be parsed makes the prune throw JsonError before anything is removed, so
// zeta's sprite stays.
TEST_F(RetiredPrune, AnUnreadableDraftStopsThePrune)
{
    journal(R"({"supported":[],"retired":["zeta"]})");
    container.write(fs::path(SharedStore::stateFolderPath) / "draft.json", "{");
    EXPECT_THROW(LocalContentStorage::pruneUnusedPerformers(SharedStore(container.path())), JsonError);
    EXPECT_TRUE(zetaStays());
}

} // namespace
} // namespace pellowmar
