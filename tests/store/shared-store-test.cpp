/*
 * Tests how a SharedStore lays out its files under a container root and how it reads raw bytes
 * back. The fixture-based tests write bytes with writeState or writeRoot into a fresh temporary
 * container. They then check the store's path getters, the root fallback for state files, the
 * selection and downloaded-performer decoders, and the legacy root lookup. The
 * SharedStoreContainer tests set XDG_DATA_HOME and HOME through ScopedEnv to check where the
 * container for a group name is placed.
 */
#include "base/file.h"
#include "base/json.h"
#include "content/product-error.h"
#include "store/downloaded-performer.h"
#include "store/performer-selection.h"
#include "tests/store/store-fixture.h"
#include "tests/support/scoped-env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace pellowmar;
namespace fs = std::filesystem;

namespace {

// Joins gtest's base with StoreFixture, so each test gets its own container and a store over it.
class SharedStoreFiles : public ::testing::Test, public test::StoreFixture {
};

TEST_F(SharedStoreFiles, EveryPathDerivesFromTheRoot)
{
    // State files sit under Library/Application Support and receipts under Library/Caches, both
    // inside the container, so every getter below is checked against one of these two folders.
    const fs::path state = container.path() / "Library/Application Support/dev.pellowmar.app";
    const fs::path cache = container.path() / "Library/Caches/dev.pellowmar.app";
    EXPECT_EQ(store.stateFolder(), state);
    EXPECT_EQ(store.cacheFolder(), cache);
    EXPECT_EQ(store.publishedDesktopURL(), state / "desktop.json");
    EXPECT_EQ(store.pendingCompositionURL(), state / "pending-desktop.json");
    EXPECT_EQ(store.preferencesURL(), state / "preferences.json");
    EXPECT_EQ(store.draftURL(), state / "draft.json");
    EXPECT_EQ(store.selectionURL(), state / "selected-performer.json");
    EXPECT_EQ(store.upgradeJournalURL(), state / "app-upgrade.json");
    EXPECT_EQ(store.layoutMarkerURL(), state / "storage-layout-v2.json");
    EXPECT_EQ(store.downloadedListURL(), state / "downloaded-performers.json");
    EXPECT_EQ(store.contentStoreURL(), state / "CloudContent");
    // The receipt number is part of the file name: receiptURL(4) gives read-4.json in the cache
    // folder, not the state folder.
    EXPECT_EQ(store.receiptURL(4), cache / "read-4.json");
}

TEST_F(SharedStoreFiles, StateFilesFallBackToTheRootOnlyWhenAbsentFromTheStateFolder)
{
    // A file absent from both places reads as nothing. Written only at the root, it is found by
    // the fallback while plain readStateFile still sees nothing. A copy in the state folder then
    // wins over the root copy.
    EXPECT_FALSE(store.readStateFileWithRootFallback("desktop.json"));
    writeRoot("desktop.json", "root");
    EXPECT_EQ(store.readStateFileWithRootFallback("desktop.json"), "root");
    EXPECT_FALSE(store.readStateFile("desktop.json"));
    writeState("desktop.json", "state");
    EXPECT_EQ(store.readStateFileWithRootFallback("desktop.json"), "state");
}

TEST(SharedStoreContainer, LiesInTheDataHomeAndRefusesOddGroupNames)
{
    {
        test::ScopedEnv dataHome("XDG_DATA_HOME", "/data/home");
        test::ScopedEnv home("HOME", "/home/user");
        // A plain group name is appended to an absolute XDG_DATA_HOME. Empty, dot, dot-dot and any
        // name with a slash give no container.
        EXPECT_EQ(SharedStore::containerFor("group.x"), fs::path("/data/home/group.x"));
        for (const char* group : { "", ".", "..", "a/b", "../x" })
            EXPECT_FALSE(SharedStore::containerFor(group)) << group;
    }
    {
        // A relative XDG_DATA_HOME is passed over in favour of HOME/.local/share.
        test::ScopedEnv dataHome("XDG_DATA_HOME", "relative/data");
        test::ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(SharedStore::containerFor("group.x"), fs::path("/home/user/.local/share/group.x"));
    }
    {
        // With neither variable set there is no container path at all.
        test::ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
        test::ScopedEnv home("HOME", std::nullopt);
        EXPECT_FALSE(SharedStore::containerFor("group.x"));
    }
}

TEST(SharedStoreContainer, TheAppsStoreIsTheConfiguredGroupInTheDataHome)
{
    test::TempDir dataHome;
    test::ScopedEnv env("XDG_DATA_HOME", dataHome.path().string());
    EXPECT_FALSE(SharedStore::appGroupIdentifier().empty());
    EXPECT_EQ(SharedStore::appGroup().root(), dataHome.path() / SharedStore::appGroupIdentifier());
    // Nothing is created on disk.
    EXPECT_FALSE(fs::exists(dataHome.path() / SharedStore::appGroupIdentifier()));

    // With neither variable set, appGroup throws a ProductError of kind storageUnavailable instead
    // of returning a store.
    test::ScopedEnv noDataHome("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv noHome("HOME", std::nullopt);
    try {
        SharedStore::appGroup();
        ADD_FAILURE() << "a store without a place for its container";
    } catch (const ProductError& error) {
        EXPECT_EQ(error.kind(), ProductError::Kind::storageUnavailable);
    }
}

TEST_F(SharedStoreFiles, LegacyRootNeedsAnExistingContainerAndNoRetirement)
{
    test::TempDir dataHome;
    test::ScopedEnv env("XDG_DATA_HOME", dataHome.path().string());
    // legacyRoot gives a path only for a named group whose folder already exists. It gives one
    // only while the state folder holds no retired-dorvel-data.json, so writing that file turns an
    // earlier hit into nothing.
    EXPECT_FALSE(store.legacyRoot(std::nullopt));
    EXPECT_FALSE(store.legacyRoot("group.old"));
    fs::create_directories(dataHome.path() / "group.old");
    EXPECT_EQ(store.legacyRoot("group.old"), dataHome.path() / "group.old");
    writeState("retired-dorvel-data.json", "{}");
    EXPECT_FALSE(store.legacyRoot("group.old"));
}

TEST_F(SharedStoreFiles, SelectionRoundTripsAndEveryFailureIsNoSelection)
{
    EXPECT_FALSE(store.loadSelection());
    // A selection written only at the root is still read. saveSelection writes into the state
    // folder, whose copy then shadows the root one.
    writeRoot("selected-performer.json", R"({"performer":"old"})");
    EXPECT_EQ(store.loadSelection(), "old");
    store.saveSelection("fox");
    EXPECT_EQ(readFile(store.selectionURL()), R"({"performer":"fox"})");
    EXPECT_EQ(store.loadSelection(), "fox");
    // An empty file, an object without performer, a non-string performer and a bare array each
    // read as no selection rather than throwing.
    for (const char* bytes : { "", "{}", R"({"performer":3})", "[\"fox\"]" }) {
        writeState("selected-performer.json", bytes);
        EXPECT_FALSE(store.loadSelection()) << bytes;
    }
}

TEST_F(SharedStoreFiles, DownloadedListDecodesWholeOrNotAtAll)
{
    EXPECT_TRUE(readDownloadedPerformers(store).empty());
    writeState("downloaded-performers.json",
        R"([{"id":"a","name":"A","sprite":"s","scenes":["Design/1.png","Design/1.png"]},)"
        R"({"id":"b","name":"B","sprite":"t","previousSprites":["old"],"scenes":[]}])");
    const auto list = readDownloadedPerformers(store);
    ASSERT_EQ(list.size(), 2u);
    // Scenes decode into a set, so the duplicated Design/1.png collapses to one entry, and
    // previousSprites stays empty when the key is absent.
    EXPECT_EQ(list[0].scenes, std::set<std::string> { "Design/1.png" });
    EXPECT_FALSE(list[0].previousSprites);
    EXPECT_EQ(list[1].previousSprites, std::set<std::string> { "old" });
    // Encoding an entry and decoding it again must give an equal entry.
    EXPECT_EQ(DownloadedPerformer::fromJson(list[1].toJson()), list[1]);

    // One entry without "scenes" spoils the whole list.
    writeState("downloaded-performers.json",
        R"([{"id":"a","name":"A","sprite":"s","scenes":[]},{"id":"b","name":"B","sprite":"t"}])");
    EXPECT_TRUE(readDownloadedPerformers(store).empty());
}

} // namespace
