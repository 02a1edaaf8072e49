/*
 * Tests the published desktop model and the store files around it. The first two tests use
 * PublishedDesktop alone, built by publicationOn. They check which widget orders make a desktop
 * valid and how scene(slot) finds a slot's scene through the order. The PublicationFiles tests use
 * StoreFixture's store to write and read the published desktop, the pending composition, shared
 * preferences and widget receipts. writeRoot and writeState place hand-made files in the container
 * root or the state folder, to check which location wins and how bad bytes are reported. Invalid
 * content shows up as a ProductError of kind invalidComposition, while unparsable JSON shows up as
 * JsonError.
 */
#include "base/file.h"
#include "base/json.h"
#include "content/product-error.h"
#include "store/published-desktop.h"
#include "store/shared-preferences.h"
#include "store/widget-receipt.h"
#include "tests/store/store-fixture.h"
#include "tests/support/fifo-trap.h"
#include "text/language-preference.h"

#include <gtest/gtest.h>

using namespace pellowmar;
using test::compositionOn;
using test::publicationOn;
namespace fs = std::filesystem;

namespace {

// True only when the call throws a ProductError of kind invalidComposition; false when it returns
// or throws another kind, and other exception types pass through.
bool throwsInvalidComposition(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ProductError& error) {
        return error.kind() == ProductError::Kind::invalidComposition;
    }
    return false;
}

TEST(PublishedDesktopValidity, WidgetOrderHasOneDistinctSlotPerCell)
{
    struct Case {
        GridSize grid;
        std::optional<std::vector<std::int64_t>> order;
        bool valid;
    };
    // The cases cover duplicates, too few entries, too many entries, an entry of 9 and a negative
    // entry; {8, 0, 4, 2} shows that entries need not be 0 to 3 in order.
    const Case cases[] = {
        { { 2, 2 }, std::nullopt, true },
        { { 2, 2 }, std::vector<std::int64_t> { 8, 0, 4, 2 }, true },
        { { 2, 2 }, std::vector<std::int64_t> { 0, 1, 1, 3 }, false },
        { { 2, 2 }, std::vector<std::int64_t> { 0, 1, 2 }, false },
        { { 2, 2 }, std::vector<std::int64_t> { 0, 1, 2, 3, 4 }, false },
        { { 2, 2 }, std::vector<std::int64_t> { 0, 1, 2, 9 }, false },
        { { 2, 2 }, std::vector<std::int64_t> { 0, 1, 2, -1 }, false },
        { { 3, 3 }, std::vector<std::int64_t> { 8, 7, 6, 5, 4, 3, 2, 1, 0 }, true },
    };
    for (const auto& c : cases) {
        const auto publication = publicationOn(c.grid, c.order);
        EXPECT_EQ(publication.isValid(), c.valid) << dumpJson(publication.toJson());
        // sceneBySlot is empty exactly when the desktop is invalid.
        EXPECT_EQ(publication.sceneBySlot().empty(), !c.valid);
    }

    auto wrongCount = publicationOn({ 2, 2 });
    // Dropping a scene leaves fewer scenes than the 2x2 grid has cells, which is invalid even
    // without an order, and scene(0) then gives nothing.
    wrongCount.composition.scenes.pop_back();
    EXPECT_FALSE(wrongCount.isValid());
    EXPECT_FALSE(wrongCount.scene(0));
}

TEST(PublishedDesktopValidity, SlotsShowTheSceneAtTheirPositionInTheOrder)
{
    // Slot s shows the scene at the index where s sits in the order: slot 0 sits at index 1, so it
    // shows scenes[1]; slot 2 sits at index 0, so it shows scenes[0].
    auto publication = publicationOn({ 1, 3 }, std::vector<std::int64_t> { 2, 0, 1 });
    const auto& scenes = publication.composition.scenes;
    EXPECT_EQ(publication.scene(0), scenes[1]);
    EXPECT_EQ(publication.scene(1), scenes[2]);
    EXPECT_EQ(publication.scene(2), scenes[0]);
    // Slot 3 does not appear in the order, so there is no scene for it.
    EXPECT_FALSE(publication.scene(3));
    publication.widgetOrder.reset();
    // Without an order each slot shows the scene at its own index.
    EXPECT_EQ(publication.scene(2), scenes[2]);
}

class PublicationFiles : public ::testing::Test, public test::StoreFixture {
};

TEST_F(PublicationFiles, PublishedDesktopRoundTripsAtSchema3)
{
    EXPECT_FALSE(store.loadPublication());
    const auto publication = publicationOn({ 2, 2 }, std::vector<std::int64_t> { 8, 0, 4, 2 });
    // publish returns what it wrote, and that equals the input.
    EXPECT_EQ(store.publish(publication), publication);
    const auto json = parseJson(readFile(store.publishedDesktopURL()));
    EXPECT_EQ(json.at("schema"), 3);
    EXPECT_TRUE(json.at("composition").contains("sceneKeys"));
    const auto loaded = store.loadPublication();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->publication, publication);
    // A file already at schema 3 loads without the migrated flag.
    EXPECT_FALSE(loaded->migrated);
}

TEST_F(PublicationFiles, PublishingAnInvalidDesktopWritesNothing)
{
    // The repeated slot 1 makes the desktop invalid; publish throws before writing, so no file
    // appears.
    EXPECT_TRUE(throwsInvalidComposition([&] { store.publish(publicationOn({ 2, 2 }, std::vector<std::int64_t> { 0, 1, 1, 3 })); }));
    EXPECT_FALSE(fs::exists(store.publishedDesktopURL()));
}

TEST_F(PublicationFiles, Schema2LoadsMigratedWithTheDefaultOrderFromTheRoot)
{
    auto old = publicationOn({ 3, 3 });
    old.schema = 2;
    // The schema 2 file goes to the container root, not the state folder, and it has no order.
    writeRoot("desktop.json", dumpJson(old.toJson()));
    auto loaded = store.loadPublication();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->migrated);
    EXPECT_EQ(loaded->publication.schema, 3);
    // Loading raises the schema to 3, fills the order 0 to 8 for the 3x3 grid, and sets migrated.
    EXPECT_EQ(loaded->publication.widgetOrder, (std::vector<std::int64_t> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(loaded->publication.composition, old.composition);

    // The state-folder file wins over the root one.
    const auto current = publicationOn({ 2, 2 });
    store.publish(current);
    loaded = store.loadPublication();
    ASSERT_TRUE(loaded);
    // The desktop was published with no order, yet it loads with the default order 0 to 3.
    EXPECT_EQ(loaded->publication, publicationOn({ 2, 2 }, std::vector<std::int64_t> { 0, 1, 2, 3 }));
}

TEST_F(PublicationFiles, BrokenDesktopsFailWithTheirOwnError)
{
    const Json good = publicationOn({ 2, 2 }).toJson();
    const auto with = [&](const char* key, Json value) {
        Json json = good;
        json[key] = std::move(value);
        return dumpJson(json);
    };
    Json otherPerformer = good;
    otherPerformer["composition"]["performer"] = "somebody-else";

    // Each case is decodable JSON with one bad value: a schema of 4 or 1, a repeated slot, a
    // revision that is not a UUID, a date that cannot be read, or a replaced performer.
    for (const std::string& bytes : { with("schema", 4), with("schema", 1), with("widgetOrder", Json { 0, 1, 1, 3 }),
             with("revision", "not a uuid"), with("date", "yesterday"), dumpJson(otherPerformer) }) {
        writeState("desktop.json", bytes);
        EXPECT_TRUE(throwsInvalidComposition([&] { store.loadPublication(); })) << bytes;
    }
    // Bytes that do not parse, a top-level array, and a schema given as a string throw JsonError
    // instead.
    for (const std::string& bytes : { std::string("{"), std::string("[]"), with("schema", "3") }) {
        writeState("desktop.json", bytes);
        EXPECT_THROW(store.loadPublication(), JsonError) << bytes;
    }
    // Failed loads leave the broken file as it was; the last bytes written are still there.
    EXPECT_EQ(readFile(store.publishedDesktopURL()), with("schema", "3"));
}

TEST_F(PublicationFiles, PendingCompositionRoundTripsAndRefusesAnythingUnusable)
{
    EXPECT_FALSE(store.loadPendingComposition());
    // With no pending file, loading gives nothing and removing is not an error.
    EXPECT_NO_THROW(store.removePendingComposition());

    // With nothing in the state folder, the root copy is read.
    writeRoot("pending-desktop.json", dumpJson(compositionOn({ 1, 4 }).toJson()));
    EXPECT_EQ(store.loadPendingComposition(), compositionOn({ 1, 4 }));

    // Saving writes into the state folder, and that copy is read ahead of the root one.
    store.savePendingComposition(compositionOn({ 2, 3 }));
    EXPECT_EQ(store.loadPendingComposition(), compositionOn({ 2, 3 }));
    store.removePendingComposition();
    EXPECT_FALSE(fs::exists(store.pendingCompositionURL()));
    // The file of the earlier layout stays where it is.
    EXPECT_TRUE(fs::exists(store.rootFile("pending-desktop.json")));

    auto invalid = compositionOn({ 2, 2 });
    invalid.scenes.pop_back();
    // A composition missing a scene is refused on save, and no file is written.
    EXPECT_TRUE(throwsInvalidComposition([&] { store.savePendingComposition(invalid); }));
    EXPECT_FALSE(fs::exists(store.pendingCompositionURL()));

    // Here every unusable file, non-JSON included, is reported as invalidComposition, unlike
    // loadPublication, which throws JsonError for bad JSON.
    for (const std::string& bytes : { std::string("not json"), std::string("{}"), dumpJson(Json { { "performer", 1 } }),
             dumpJson(invalid.toJson()) }) {
        writeState("pending-desktop.json", bytes);
        EXPECT_TRUE(throwsInvalidComposition([&] { store.loadPendingComposition(); })) << bytes;
    }
}

TEST_F(PublicationFiles, SharedPreferencesAreWrittenOnlyWhenTheyDiffer)
{
    EXPECT_EQ(store.loadSharedPreferences(), LanguagePreference::system);
    // No file reads as "system": nothing to write for "system".
    EXPECT_FALSE(store.syncSharedPreferences(LanguagePreference::system));
    EXPECT_FALSE(fs::exists(store.preferencesURL()));

    // true means the file was written; its content is exactly the one language key.
    EXPECT_TRUE(store.syncSharedPreferences(LanguagePreference::fr));
    EXPECT_EQ(readFile(store.preferencesURL()), R"({"language":"fr"})");
    const auto written = fs::last_write_time(store.preferencesURL());
    // Syncing the same value again writes nothing, which the unchanged modification time shows.
    EXPECT_FALSE(store.syncSharedPreferences(LanguagePreference::fr));
    EXPECT_EQ(fs::last_write_time(store.preferencesURL()), written);

    // Empty, unknown or unparsable preferences fall back to system instead of throwing.
    for (const char* bytes : { "{}", R"({"language":"klingon"})", "oops" }) {
        writeState("preferences.json", bytes);
        EXPECT_EQ(store.loadSharedPreferences(), LanguagePreference::system) << bytes;
    }
    fs::remove(store.preferencesURL());
    // With the state-folder file removed, the root file is read.
    writeRoot("preferences.json", R"({"language":"ja"})");
    EXPECT_EQ(store.loadSharedPreferences(), LanguagePreference::ja);
    store.savePreferences(LanguagePreference::de);
    // The saved value is what loads next, not the root's ja.
    EXPECT_EQ(store.loadSharedPreferences(), LanguagePreference::de);
}

TEST_F(PublicationFiles, ReceiptsAreReadFromTheCacheFolderElseTheRootAndCheckedAgainstThePublication)
{
    const auto publication = publicationOn({ 1, 3 }, std::vector<std::int64_t> { 2, 0, 1 });
    const auto receiptFor = [&](int slot) {
        // The receipt matches the publication's revision, slot and scene(slot), so a read against
        // that publication accepts it.
        return WidgetReceipt { publication.revision, slot, *publication.scene(slot), Date::fromReferenceSeconds(790000100), 170, 170, std::nullopt };
    };
    EXPECT_FALSE(store.readReceipt(0, publication));

    // With no file in the cache folder, the root receipt is read.
    writeRoot("read-0.json", dumpJson(receiptFor(0).toJson()));
    EXPECT_EQ(store.readReceipt(0, publication), receiptFor(0));

    // Once the cache folder has a file for the slot, the root one is not read.
    auto stale = receiptFor(0);
    stale.revision = Uuid::random();
    store.writeReceipt(stale);
    // The cache copy carries another revision; it hides the root file and is itself refused, so
    // nothing is returned.
    EXPECT_FALSE(store.readReceipt(0, publication));

    // A file holding another slot than its name says is refused.
    container.write(store.receiptURL(2).lexically_relative(container.path()), dumpJson(receiptFor(1).toJson()));
    EXPECT_FALSE(store.readReceipt(2, publication));
    store.writeReceipt(receiptFor(2));
    EXPECT_EQ(store.readReceipt(2, publication), receiptFor(2));

    container.write(store.receiptURL(1).lexically_relative(container.path()), "{\"slot\":1}");
    // A receipt holding only a slot is refused.
    EXPECT_FALSE(store.readReceipt(1, publication));

    auto invalid = publication;
    invalid.widgetOrder = std::vector<std::int64_t> { 2, 2, 1 };
    // Against an invalid publication (slot 2 repeated), even a matching receipt is refused.
    EXPECT_FALSE(store.readReceipt(2, invalid));

    // A FIFO where a receipt belongs is no receipt, and is not waited on.
    fs::remove(store.receiptURL(2));
    // The FIFO takes the place of the receipt file for slot 2.
    const test::FifoTrap fifo(store.receiptURL(2));
    EXPECT_FALSE(store.readReceipt(2, publication));
    EXPECT_FALSE(fifo.heldAReader());
}

} // namespace
