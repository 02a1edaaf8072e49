/*
 * Tests the raw state readers, which take single facts out of JSON bytes: rawPerformer, rawGrid,
 * and the store's shownGrid, performerForShownGrid and performersInUse. desktopOf, compositionOf
 * and draftOf build state-file bytes with a chosen performer and grid. RawStateFiles writes these
 * into a StoreFixture's state folder or root, and writes app-upgrade journals through saveJournal.
 * The tests fix which file or journal entry each reader consults first and which grids count. They
 * also check that an unusable state file makes performersInUse answer with every known performer
 * instead of a partial set.
 */
#include "base/base64.h"
#include "content/performer-directory.h"
#include "base/json.h"
#include "store/app-upgrade-journal.h"
#include "store/draft-files.h"
#include "store/raw-state-readers.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

using namespace pellowmar;
using test::compositionOn;
using test::publicationOn;

namespace {

std::string desktopOf(const std::string& performer, GridSize grid, int schema = 3)
{
    Json json = publicationOn(grid).toJson();
    json["composition"]["performer"] = performer;
    json["schema"] = schema;
    if (schema == 2)
        json.erase("widgetOrder");
    return dumpJson(json);
}

std::string compositionOf(const std::string& performer, GridSize grid)
{
    Json json = compositionOn(grid).toJson();
    json["performer"] = performer;
    return dumpJson(json);
}

std::string draftOf(const std::string& performer, const std::vector<std::string>& others)
{
    // The draft's own performer comes with one choice per other performer, and all of them count
    // as in use.
    SavedDesktopDraft draft { performer, { { 2, 2 }, {} }, {} };
    for (const auto& other : others)
        draft.choices[other] = { { 1, 1 }, {} };
    return dumpJson(draft.toJson());
}

TEST(RawReaders, FindThePerformerInDesktopsAndBareCompositions)
{
    const struct {
        std::optional<std::string> bytes;
        std::optional<std::string> performer;
    } cases[] = {
        { desktopOf("a", { 2, 2 }, 3), "a" },
        { desktopOf("b", { 2, 2 }, 2), "b" },
        { compositionOf("c", { 1, 4 }), "c" },
        { R"({"composition":"text","performer":"top"})", "top" },
        { R"({"composition":{"grid":{}},"performer":"top"})", std::nullopt },
        { R"({"performer":7})", std::nullopt },
        { "[]", std::nullopt },
        { "not json", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rawPerformer(c.bytes), c.performer) << c.bytes.value_or("(none)");
}

TEST(RawReaders, GridNeedsIntegerRowsAndColumns)
{
    const struct {
        const char* grid;
        std::optional<GridSize> expected;
    } cases[] = {
        { R"({"rows":3,"columns":3})", GridSize { 3, 3 } },
        { R"({"rows":2,"columns":5})", GridSize { 2, 5 } }, // limits are the callers' business
        { R"({"rows":"3","columns":3})", std::nullopt },
        { R"({"rows":3})", std::nullopt },
        { R"({"rows":3,"columns":3,"depth":1.5})", std::nullopt },
        { R"([3,3])", std::nullopt },
    };
    for (const auto& c : cases) {
        // Each grid is wrapped as a desktop's composition grid, the place rawGrid reads from.
        const std::string bytes = std::string(R"({"composition":{"grid":)") + c.grid + "}}";
        EXPECT_EQ(rawGrid(bytes), c.expected) << c.grid;
    }
}

class RawStateFiles : public ::testing::Test, public test::StoreFixture {
protected:
    void saveJournal(const std::function<void(AppUpgradeJournal&)>& change) const
    {
        // A fresh journal is saved, replacing any earlier one, so each call sets the whole
        // journal.
        AppUpgradeJournal journal;
        change(journal);
        store.saveUpgradeJournal(journal);
    }
};

TEST_F(RawStateFiles, ShownGridPrefersTheJournalsRecoveryAndOnlyValidGrids)
{
    EXPECT_FALSE(store.shownGrid());
    writeRoot("desktop.json", desktopOf("a", { 2, 2 }));
    // shownGrid reads only the state folder; a desktop in the root alone gives nothing.
    EXPECT_FALSE(store.shownGrid()); // no root fallback here
    writeState("desktop.json", desktopOf("a", { 3, 3 }));
    EXPECT_EQ(store.shownGrid(), (GridSize { 3, 3 }));
    writeState("desktop.json", desktopOf("a", { 2, 5 }));
    // A 2x5 desktop is not a grid that can be shown.
    EXPECT_FALSE(store.shownGrid());

    writeState("desktop.json", desktopOf("a", { 3, 3 }));
    saveJournal([](auto& journal) { journal.recovery = AppUpgradeJournal::Recovery { bytesOf(desktopOf("gone", { 2, 2 })), std::nullopt }; });
    // The journal's recovery publication wins over the state-folder desktop.
    EXPECT_EQ(store.shownGrid(), (GridSize { 2, 2 }));

    // An unparsable journal counts as empty; one that parses but does not decode
    // still shows the grid of the desktop it kept.
    writeState("app-upgrade.json", "{");
    // The unparsable journal is ignored, so the state desktop's 3x3 shows again.
    EXPECT_EQ(store.shownGrid(), (GridSize { 3, 3 }));
    writeState("app-upgrade.json",
        R"({"retired":[],"recovery":{"publication":")" + base64Encode(bytesOf(desktopOf("gone", { 1, 4 }))) + R"("}})");
    // This journal lacks fields and does not decode, yet its base64 publication bytes still give
    // 1x4.
    EXPECT_EQ(store.shownGrid(), (GridSize { 1, 4 }));
}

TEST_F(RawStateFiles, PerformerForTheShownGridElseTheFirst)
{
    Performer wide, square, both;
    wide.id = "wide";
    wide.layouts = { { 1, 4 } };
    square.id = "square";
    square.layouts = { { 2, 2 } };
    both.id = "both";
    both.layouts = { { 1, 4 }, { 2, 2 } };

    EXPECT_FALSE(store.performerForShownGrid({}));
    // With no desktop, the first performer in the list is chosen.
    EXPECT_EQ(store.performerForShownGrid({ square, wide })->id, "square");
    writeState("desktop.json", desktopOf("x", { 1, 4 }));
    // For the 1x4 desktop, the first performer with that layout wins, so wide is chosen before
    // both.
    EXPECT_EQ(store.performerForShownGrid({ square, wide, both })->id, "wide");
    writeState("desktop.json", desktopOf("x", { 3, 3 }));
    // No performer supports 3x3, so the first in the list is chosen.
    EXPECT_EQ(store.performerForShownGrid({ square, wide })->id, "square");
}

TEST_F(RawStateFiles, PerformersInUseCollectEveryStateFile)
{
    EXPECT_TRUE(store.performersInUse().empty());
    writeState("draft.json", draftOf("a", { "b", "c" }));
    writeState("desktop.json", desktopOf("d", { 2, 2 }));
    writeState("pending-desktop.json", compositionOf("a", { 2, 2 }));
    // The set joins the draft's performer and choices, the desktop's performer and the pending
    // composition's performer.
    EXPECT_EQ(store.performersInUse(), (std::set<std::string> { "a", "b", "c", "d" }));

    saveJournal([](auto& journal) {
        journal.retired = { "r" };
        journal.recovery = AppUpgradeJournal::Recovery { bytesOf("not json"), bytesOf(compositionOf("e", { 2, 2 })) };
        journal.retainedPending = bytesOf(compositionOf("f", { 2, 2 }));
    });
    // Kept bytes without a performer are skipped, not a reason to fall back.
    EXPECT_EQ(store.performersInUse(), (std::set<std::string> { "a", "b", "c", "d", "e", "f" }));
}

TEST_F(RawStateFiles, AnUnusableStateFileMakesEveryKnownPerformerInUse)
{
    writeState("downloaded-performers.json", R"([{"id":"downloaded","name":"D","sprite":"s","scenes":[]}])");
    // Known performers are the built-in IDs plus the downloaded one.
    std::set<std::string> everyone = currentPerformerIDs();
    everyone.insert("downloaded");
    ASSERT_FALSE(everyone.contains("r"));

    // Each spoiler is JSON the reader cannot use: a draft missing its fields, an array in place of
    // a desktop or pending composition, a numeric performer, or a journal lacking fields.
    const struct {
        const char* file;
        const char* bytes;
    } spoilers[] = {
        { "draft.json", "{}" },
        { "desktop.json", "[]" },
        { "pending-desktop.json", "[]" },
        { "pending-desktop.json", R"({"performer":1})" },
        { "app-upgrade.json", R"({"supported":[]})" },
    };
    for (const auto& spoiler : spoilers) {
        SCOPED_TRACE(std::string(spoiler.file) + " " + spoiler.bytes);
        // A fresh fixture per case keeps one spoiler from carrying into the next.
        test::StoreFixture fresh;
        fresh.writeState("downloaded-performers.json", R"([{"id":"downloaded","name":"D","sprite":"s","scenes":[]}])");
        fresh.writeState("desktop.json", desktopOf("d", { 2, 2 }));
        fresh.writeState(spoiler.file, spoiler.bytes);
        EXPECT_EQ(fresh.store.performersInUse(), everyone);
    }

    // The fallback also holds the retired performers of a readable journal.
    writeState("app-upgrade.json", R"({"supported":[],"retired":["r"]})");
    writeState("pending-desktop.json", "[]");
    everyone.insert("r");
    // The array pending file triggers the fallback, and the readable journal adds its retired r.
    EXPECT_EQ(store.performersInUse(), everyone);

    // A journal that no longer decodes still names its retired performers and
    // those of the desktops it kept.
    writeState("pending-desktop.json", compositionOf("p", { 2, 2 }));
    writeState("app-upgrade.json",
        R"({"retired":["r"],"recovery":{"pending":")" + base64Encode(bytesOf(compositionOf("kept", { 2, 2 })))
            + R"("},"retainedPending":")" + base64Encode(bytesOf(compositionOf("held", { 2, 2 }))) + R"("})");
    everyone.insert({ "kept", "held" });
    // The journal fails to decode, so the fallback applies: every known performer plus r, kept and
    // held. p from the pending file is not added.
    EXPECT_EQ(store.performersInUse(), everyone);
}

} // namespace
