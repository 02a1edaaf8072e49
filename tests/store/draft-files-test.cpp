#include "base/file.h"
#include "content/scene-identity.h"
#include "store/draft-files.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace pellowmar;
using test::freePerformer;
namespace fs = std::filesystem;

namespace {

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
    edited.bank.push_back(987654321); // an id neither scene table knows
    edited.choices["other"] = SavedDesktopDraft::Choice { { 2, 2 }, {} };

    const SavedDesktopDraft saved = savedDesktopDraft(edited);
    EXPECT_EQ(saved.performer, performer.id);
    EXPECT_EQ(saved.choice.grid, (GridSize { 1, 3 }));
    ASSERT_EQ(saved.choice.bank.size(), 4u);
    EXPECT_EQ(saved.choice.bank[0], (SavedDesktopDraft::Scene { SceneIdentity::identity(performer.sceneIDs[0])->key, performer.sceneIDs[0] }));
    EXPECT_EQ(saved.choice.bank[1], kept);
    EXPECT_EQ(saved.choice.bank[3], (SavedDesktopDraft::Scene { std::nullopt, 987654321 }));
    EXPECT_EQ(saved.choices, edited.choices);

    edited.unavailable.clear();
    EXPECT_FALSE(savedDesktopDraft(edited).choice.bank[1]);
}

TEST_F(DraftFiles, SavedDraftReadsBackIntoTheSameDraft)
{
    EXPECT_FALSE(store.loadDraft());
    store.saveDraft(draft());
    const auto loaded = store.loadDraft();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(DesktopDraft::fromSaved(*loaded), draft());
    EXPECT_TRUE(recoveryCopies().empty());
    // A usable draft is replaced without a copy.
    store.saveDraft(draft());
    EXPECT_TRUE(recoveryCopies().empty());
}

TEST_F(DraftFiles, UnusableDraftsAreCopiedBeforeTheyAreReplaced)
{
    writeState("draft.json", "{}");
    store.saveDraft(draft());
    auto copies = recoveryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.begin()->second, "{}");
    EXPECT_EQ(copies.begin()->first.size(), std::string("draft-recovery-.json").size() + 36);
    EXPECT_TRUE(Uuid::parse(copies.begin()->first.substr(15, 36)));
    EXPECT_EQ(DesktopDraft::fromSaved(*store.loadDraft()), draft());

    // A draft that decodes but breaks the grid limits cannot be used either.
    const std::string tooLarge = R"({"performer":"x","choice":{"grid":{"rows":4,"columns":4},"bank":[]},"choices":{}})";
    writeState("draft.json", tooLarge);
    store.saveDraft(draft());
    copies = recoveryCopies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [&](const auto& copy) { return copy.second == tooLarge; }), 1);
}

TEST_F(DraftFiles, LoadingIsStateFolderOnlyAndThrowsForCorruptFiles)
{
    writeRoot("draft.json", dumpJson(savedDesktopDraft(draft()).toJson()));
    EXPECT_FALSE(store.loadDraft());
    writeState("draft.json", R"({"performer":"x"})");
    EXPECT_THROW(store.loadDraft(), JsonError);
}

} // namespace
