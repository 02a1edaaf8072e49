/*
 * Checks how a desktop draft becomes its saved form and how the store writes it. It covers what
 * `savedDesktopDraft` records for filled, empty and unknown slots, and how `saveDraft` treats an
 * existing draft file it cannot use, copying it first to a UUID-named recovery file. It also
 * covers what stays on disk when one of those writes fails, and that `loadDraft` reads only the
 * state folder. The fixture's `store` writes normally. Tests that need a failing write build a
 * second SharedStore on the same container with a FailingFileWriter and check the results through
 * the first store.
 */
#include "base/file.h"
#include "base/json.h"
#include "content/scene-identity.h"
#include "store/draft-files.h"
#include "tests/store/store-fixture.h"
#include "tests/support/failing-file-writer.h"
#include "tests/support/fifo-trap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace pellowmar;
using test::freePerformer;
namespace fs = std::filesystem;

namespace {

// Recovery copies are found by name prefix in the state folder, so every test can count them and
// compare their bytes.
class DraftFiles : public ::testing::Test, public test::StoreFixture {
protected:
    // Recovery copies by file name -> their bytes.
    std::map<std::string, std::string> recoveryCopies() const
    {
        std::map<std::string, std::string> copies;
        for (const auto& entry : fs::directory_iterator(store.stateFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("draft-recovery-"))
                copies[name] = readFile(entry.path());
        }
        return copies;
    }

    // The draft used throughout: the free performer on a 1-by-3 grid holding its first scene, an
    // empty slot and its second scene, with no unavailable entries and no other choices.
    DesktopDraft draft() const
    {
        const Performer& performer = freePerformer();
        return { performer.id, { 1, 3 }, { performer.sceneIDs[0], std::nullopt, performer.sceneIDs[1] }, {}, {} };
    }
};

TEST_F(DraftFiles, FilledSlotsCarryTheirKeyAndEmptySlotsKeepUnavailableEntries)
{
    const Performer& performer = freePerformer();
    DesktopDraft edited = draft();
    const SavedDesktopDraft::Scene kept { "elsewhere/lost-scene", 40 };
    edited.unavailable[1] = kept;
    // The bank then has a fourth entry beyond the grid's three slots, which shows that saving
    // keeps ids past the slots too.
    edited.bank.push_back(987654321); // an id neither scene table knows
    edited.choices["other"] = SavedDesktopDraft::Choice { { 2, 2 }, {} };

    // Saving looks up each filled slot's current key through SceneIdentity, so the expected values
    // below use the same lookup.
    const SavedDesktopDraft saved = savedDesktopDraft(edited);
    EXPECT_EQ(saved.performer, performer.id);
    EXPECT_EQ(saved.choice.grid, (GridSize { 1, 3 }));
    // Four entries: the three slots plus the appended unknown id.
    ASSERT_EQ(saved.choice.bank.size(), 4u);
    EXPECT_EQ(saved.choice.bank[0], (SavedDesktopDraft::Scene { SceneIdentity::identity(performer.sceneIDs[0])->key, performer.sceneIDs[0] }));
    // Slot 1 is empty in the draft, so its saved entry is the unavailable entry kept for it.
    EXPECT_EQ(saved.choice.bank[1], kept);
    // An id that no table resolves is kept with no key rather than dropped.
    EXPECT_EQ(saved.choice.bank[3], (SavedDesktopDraft::Scene { std::nullopt, 987654321 }));
    EXPECT_EQ(saved.choices, edited.choices);

    edited.unavailable.clear();
    // With no unavailable entry, the empty slot saves as nothing.
    EXPECT_FALSE(savedDesktopDraft(edited).choice.bank[1]);
}

TEST_F(DraftFiles, SavedDraftReadsBackIntoTheSameDraft)
{
    // With no draft file yet, loadDraft returns empty instead of throwing.
    EXPECT_FALSE(store.loadDraft());
    store.saveDraft(draft());
    const auto loaded = store.loadDraft();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(DesktopDraft::fromSaved(*loaded), draft());
    // The first save had no earlier file to protect, so no copy is made.
    EXPECT_TRUE(recoveryCopies().empty());
    // A usable draft is replaced without a copy.
    store.saveDraft(draft());
    EXPECT_TRUE(recoveryCopies().empty());
}

TEST_F(DraftFiles, UnusableDraftsAreCopiedBeforeTheyAreReplaced)
{
    // "{}" is unusable as a draft, so the save below must copy it before replacing it.
    writeState("draft.json", "{}");
    store.saveDraft(draft());
    auto copies = recoveryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->second, "{}");
    // A copy's name is the 15-character prefix "draft-recovery-", a 36-character UUID and ".json",
    // which is 56 characters; substr(15, 36) picks out the UUID.
    EXPECT_EQ(copies.begin()->first.size(), std::string("draft-recovery-.json").size() + 36);
    EXPECT_TRUE(Uuid::parse(copies.begin()->first.substr(15, 36)));
    EXPECT_EQ(DesktopDraft::fromSaved(*store.loadDraft()), draft());

    // A draft that decodes but breaks the grid limits cannot be used either.
    const std::string tooLarge = R"({"performer":"x","choice":{"grid":{"rows":4,"columns":4},"bank":[]},"choices":{}})";
    writeState("draft.json", tooLarge);
    store.saveDraft(draft());
    copies = recoveryCopies();
    ASSERT_EQ(copies.size(), 2u);
    // Each unusable file gets its own copy and the earlier copy remains, so there are two, one
    // holding each content.
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [&](const auto& copy) { return copy.second == tooLarge; }), 1);
}

TEST_F(DraftFiles, WhenTheRecoveryCopyFailsTheSaveFailsAndTheOldFileStays)
{
    writeState("draft.json", "{}");
    // The writer refuses the recovery copy, so saveDraft must throw before draft.json is touched.
    const auto writer = std::make_shared<test::FailingFileWriter>(0, "draft-recovery-");
    const SharedStore failing(container.path(), writer);
    EXPECT_THROW(failing.saveDraft(draft()), FileError);
    EXPECT_EQ(readFile(store.draftURL()), "{}");
    EXPECT_TRUE(recoveryCopies().empty());
    EXPECT_EQ(writer->failed().size(), 1u);
    // The writer saw no successful write at all, so the new draft was not attempted after the copy
    // failed.
    EXPECT_TRUE(writer->written().empty()) << "the new draft was not written";
}

TEST_F(DraftFiles, WhenTheNewDraftCannotBeWrittenTheOldOneStaysBesideItsCopy)
{
    // Room for the two-byte copy, none for the draft itself.
    writeState("draft.json", "{}");
    // The "draft" prefix covers both the copy and the draft. The two allowed bytes are used up by
    // the two-byte "{}" copy, so the draft write fails.
    const SharedStore failing(container.path(), std::make_shared<test::FailingFileWriter>(2, "draft"));
    EXPECT_THROW(failing.saveDraft(draft()), FileError);
    EXPECT_EQ(readFile(store.draftURL()), "{}");
    const auto copies = recoveryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->second, "{}");

    // A usable draft that cannot be replaced stays whole as well.
    store.saveDraft(draft());
    const std::string saved = readFile(store.draftURL());
    DesktopDraft other = draft();
    // Slot 1 changes from empty to the first scene, so the new draft differs from the saved one,
    // and unchanged bytes prove the write did not take effect.
    other.bank[1] = other.bank[0];
    EXPECT_THROW(failing.saveDraft(other), FileError);
    EXPECT_EQ(readFile(store.draftURL()), saved);
    // Names starting with ".draft" are the writer's temporaries; a failed replacement must not
    // leave one.
    for (const auto& entry : fs::directory_iterator(store.stateFolder()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".draft")) << "a temporary file was left behind";
}

TEST_F(DraftFiles, TheSavedFormTakesTheKeysTheScenesHaveNowAndKeepsUnavailableEntries)
{
    // A draft read back from a file whose middle entry had no key and whose last
    // one no longer resolves: saving writes the key the id has now and the
    // unresolved entry unchanged.
    const SavedDesktopDraft read { "mira",
        { { 1, 3 }, { SavedDesktopDraft::Scene { "aying/boiler-room", 803 }, SavedDesktopDraft::Scene { std::nullopt, 201 },
                        SavedDesktopDraft::Scene { "elsewhere/lost", 77 } } },
        {} };
    // Conversion succeeds even though the last entry cannot be resolved; the entry is carried as
    // unavailable.
    const auto edited = DesktopDraft::fromSaved(read);
    ASSERT_TRUE(edited);
    store.saveDraft(*edited);
    const auto loaded = store.loadDraft();
    ASSERT_TRUE(loaded);
    const std::vector<std::optional<SavedDesktopDraft::Scene>> expected { SavedDesktopDraft::Scene { "aying/boiler-room", 803 },
        SavedDesktopDraft::Scene { "mira/ukiyo-wave", 201 }, SavedDesktopDraft::Scene { "elsewhere/lost", 77 } };
    EXPECT_EQ(loaded->choice.bank, expected);
    // The file written from the edited draft reads back into that same draft.
    EXPECT_EQ(DesktopDraft::fromSaved(*loaded), edited);
}

// A FIFO in the draft's place is an unreadable draft, and is not waited on:
// loading fails, and saving replaces it.
TEST_F(DraftFiles, AFifoInTheDraftsPlaceIsUnreadableAndReplaced)
{
    // Reading a FIFO would block until a writer appears, so loading must throw rather than wait.
    const test::FifoTrap fifo(store.draftURL());
    EXPECT_THROW(store.loadDraft(), FileError);
    store.saveDraft(draft());
    // Saving replaced the FIFO without opening it for reading, and an unreadable file gets no
    // recovery copy.
    EXPECT_FALSE(fifo.heldAReader());
    EXPECT_TRUE(recoveryCopies().empty());
    EXPECT_EQ(DesktopDraft::fromSaved(*store.loadDraft()), draft());
}

TEST_F(DraftFiles, LoadingIsStateFolderOnlyAndThrowsForCorruptFiles)
{
    // A valid draft at the container root (the older layout) is ignored.
    writeRoot("draft.json", dumpJson(savedDesktopDraft(draft()).toJson()));
    EXPECT_FALSE(store.loadDraft());
    // This content parses as JSON but lacks the required members, so loading throws JsonError
    // rather than returning empty.
    writeState("draft.json", R"({"performer":"x"})");
    EXPECT_THROW(store.loadDraft(), JsonError);
}

} // namespace
