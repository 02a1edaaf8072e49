/*
 * Tests migrateStorageLayout, which moves files of the flat old layout at the container root into
 * the state and cache folders and then writes a layout marker. Each test arranges files with
 * writeStore, runs migrate and compares the files below the root as a Tree of path to bytes. The
 * cases cover where each file goes, a second run leaving the tree unchanged and collisions between
 * old and new copies. They also cover symbolic links, which must make the migration throw EPERM
 * without touching the link, its target or the marker.
 */
#include "base/file.h"
#include "store/storage-layout-migration.h"
#include "tests/store/migration-fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::treeOf;
using Tree = std::map<std::string, std::string>;

// The folder paths as strings, so Tree keys can be built by joining them with file names.
const std::string stateFolder = std::string(SharedStore::stateFolderPath);
const std::string cacheFolder = std::string(SharedStore::cacheFolderPath);

class StorageLayoutMigrationTest : public test::MigrationFixture {
public:
    void migrate() { migrateStorageLayout(store, content); }

    // The tree below the root, without the folders on the way, so that the
    // expectations name only files.
    Tree files() const
    {
        Tree tree = treeOf(root);
        // treeOf gives folders the value <folder>, which is what this filter drops.
        std::erase_if(tree, [](const auto& entry) { return entry.second == "<folder>"; });
        return tree;
    }
};

TEST_F(StorageLayoutMigrationTest, MovesEachOldFileOnceAndASecondRunChangesNothing)
{
    writeStore("desktop.json", "desktop");
    writeStore("pending-desktop.json", "pending");
    writeStore("selected-performer.json", "selection");
    writeStore("preferences.json", "preferences");
    writeStore("migrated-from-dorvel.json", "marker");
    // draft.json is not among the old layout's files, so it is expected to stay at the root.
    writeStore("draft.json", "not a file of the old layout");
    writeStore("CloudContent/current.json", "pointer");
    // Under CloudContent, the .staging-1 folder ends up in the cache's ContentStaging folder,
    // while staging-2, without the leading dot, stays with the content.
    writeStore("CloudContent/.staging-1/part", "partial");
    writeStore("CloudContent/staging-2/part", "kept");
    // Receipts move to the cache folder whatever their number, as read-0 and read-8 show.
    writeStore("read-0.json", "receipt 0");
    writeStore("read-8.json", "receipt 8");

    migrate();

    // The content store also gains a CACHEDIR.TAG, whose bytes are read back from disk rather than
    // spelled out. The marker records layout 2.
    const Tree expected {
        { "draft.json", "not a file of the old layout" },
        { stateFolder + "/desktop.json", "desktop" },
        { stateFolder + "/pending-desktop.json", "pending" },
        { stateFolder + "/selected-performer.json", "selection" },
        { stateFolder + "/preferences.json", "preferences" },
        { stateFolder + "/migrated-from-dorvel.json", "marker" },
        { stateFolder + "/CloudContent/current.json", "pointer" },
        { stateFolder + "/CloudContent/CACHEDIR.TAG", readBytes(store.contentStoreURL() / "CACHEDIR.TAG") },
        { stateFolder + "/CloudContent/staging-2/part", "kept" },
        { stateFolder + "/storage-layout-v2.json", R"({"layout":2})" },
        { cacheFolder + "/ContentStaging/.staging-1/part", "partial" },
        { cacheFolder + "/read-0.json", "receipt 0" },
        { cacheFolder + "/read-8.json", "receipt 8" },
    };
    EXPECT_EQ(files(), expected);

    // The full tree, folders included, is compared, so a second run that added or moved even an
    // empty folder would fail.
    const Tree before = treeOf(root);
    migrate();
    EXPECT_EQ(treeOf(root), before);
}

TEST_F(StorageLayoutMigrationTest, AnEmptyContainerGetsTheFoldersAndTheMarkerOnce)
{
    migrate();
    // Even with nothing to move, both the state and cache folders are created.
    EXPECT_TRUE(fs::is_directory(store.stateFolder()));
    EXPECT_TRUE(fs::is_directory(store.cacheFolder()));
    EXPECT_EQ(files(), (Tree { { stateFolder + "/storage-layout-v2.json", R"({"layout":2})" } }));

    // The marker is written once and never rewritten.
    writeStore(fs::path(stateFolder) / "storage-layout-v2.json", R"({"layout":7})");
    // The second run leaves the altered layout 7 in place, so an existing marker is not rewritten.
    migrate();
    EXPECT_EQ(files(), (Tree { { stateFolder + "/storage-layout-v2.json", R"({"layout":7})" } }));
}

TEST_F(StorageLayoutMigrationTest, FilesInBothPlaces)
{
    struct Case {
        const char* name;
        std::string oldBytes;
        std::string newBytes;
        int errorNumber;
        Tree expected;
    };
    // Equal bytes in both places drop the old copy. Differing bytes keep both and throw a
    // FileError with EEXIST naming the copy in the state folder.
    const std::vector<Case> cases {
        { "identical state file: the old copy goes", "same", "same", 0, { { stateFolder + "/desktop.json", "same" } } },
        { "differing state file: both stay", "old", "new", EEXIST,
            { { "desktop.json", "old" }, { stateFolder + "/desktop.json", "new" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty root, so the files and marker of the previous case cannot
        // leak in.
        fs::remove_all(root);
        writeStore("desktop.json", c.oldBytes);
        writeStore(fs::path(stateFolder) / "desktop.json", c.newBytes);
        try {
            migrate();
            EXPECT_EQ(c.errorNumber, 0);
        } catch (const FileError& error) {
            EXPECT_EQ(error.errorNumber(), c.errorNumber) << error.what();
            EXPECT_EQ(error.path(), store.stateFolder() / "desktop.json");
        }
        Tree tree = files();
        // The marker is left out of the comparison and checked on its own below: it must exist
        // exactly when the case expects no error.
        tree.erase(stateFolder + "/storage-layout-v2.json");
        EXPECT_EQ(tree, c.expected);
        EXPECT_EQ(fs::exists(store.layoutMarkerURL()), c.errorNumber == 0) << "marker after a failure";
    }
}

TEST_F(StorageLayoutMigrationTest, AnOldReceiptIsDroppedWhenANewOneExists)
{
    // Unlike a differing state file, a receipt in both places is no conflict. The root copy of
    // read-3 is deleted and the cache copy kept, while read-4, which has no cache copy, is moved.
    writeStore("read-3.json", "old receipt");
    writeStore(fs::path(cacheFolder) / "read-3.json", "new receipt");
    writeStore("read-4.json", "moved receipt");
    migrate();
    EXPECT_FALSE(fs::exists(root / "read-3.json"));
    EXPECT_FALSE(fs::exists(root / "read-4.json"));
    EXPECT_EQ(readBytes(store.cacheFolder() / "read-3.json"), "new receipt");
    EXPECT_EQ(readBytes(store.cacheFolder() / "read-4.json"), "moved receipt");
}

TEST_F(StorageLayoutMigrationTest, ASymbolicLinkAnywhereStopsTheMigration)
{
    struct Case {
        const char* name;
        std::string watched; // the old item holding the link, which must stay as it is
        std::function<void(StorageLayoutMigrationTest&)> arrange;
    };
    // The cases plant a link in four places. One is a root receipt with a twin in the cache. One
    // is the old preferences file itself. One sits inside the old content folder, and one stands
    // in for Application Support on the path to the state folder.
    const std::vector<Case> cases {
        { "old receipt beside a new one", "read-3.json",
            [](auto& t) {
                t.writeStore(fs::path(cacheFolder) / "read-3.json", "new receipt");
                fs::create_symlink("/etc/hostname", t.root / "read-3.json");
            } },
        { "old state file", "preferences.json",
            [](auto&) { } },
        { "inside the old content folder", "CloudContent",
            [](auto& t) {
                t.writeStore("CloudContent/v/file", "x");
                fs::create_symlink("/etc", t.root / "CloudContent/v/escape");
            } },
        { "state folder on the way", "Library",
            [](auto& t) {
                fs::create_directories(t.root / "Library");
                fs::create_directory_symlink(t.temp / "elsewhere", t.root / "Library/Application Support");
            } },
    };
    // A watched item that is a link is recorded by its target, so the check notices if the link
    // was replaced or removed. Any other item is recorded as its whole tree.
    const auto snapshot = [this](const std::string& watched) {
        const fs::path item = root / watched;
        return fs::is_symlink(item) ? Tree { { watched, fs::read_symlink(item).string() } } : treeOf(item);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::remove_all(temp / "elsewhere");
        fs::create_directories(temp / "elsewhere");
        // Every case starts with a plain preferences.json to move. The preferences case swaps it
        // for a link to a target.json that is never created.
        writeStore("preferences.json", "preferences");
        if (c.watched == "preferences.json") {
            fs::remove(root / "preferences.json");
            fs::create_symlink(temp / "elsewhere" / "target.json", root / "preferences.json");
        }
        c.arrange(*this);
        const Tree before = snapshot(c.watched);
        // Reads the cache copy of read-3.json, or empty when absent, so the first case can show
        // that the new receipt is neither replaced nor removed.
        const auto receipt = [this] { return treeOf(store.cacheFolder()).count("read-3.json") ? readBytes(store.cacheFolder() / "read-3.json") : ""; };
        const std::string receiptBefore = receipt();

        try {
            migrate();
            ADD_FAILURE() << "migrated through a symbolic link";
        } catch (const FileError& error) {
            EXPECT_EQ(error.errorNumber(), EPERM) << error.what();
        }
        EXPECT_EQ(snapshot(c.watched), before);
        EXPECT_EQ(receipt(), receiptBefore);
        // Nothing may be written through a link into the elsewhere folder, and no marker may
        // appear after the refusal.
        EXPECT_TRUE(treeOf(temp / "elsewhere").empty());
        EXPECT_FALSE(fs::exists(store.layoutMarkerURL()));
    }
}

} // namespace
} // namespace pellowmar
