// The rules of the draft: switching performers, placing and moving scenes,
// and what the draft keeps when the grid changes.
#include "tests/model/model-fixture.h"

#include "content/performer-directory.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "store/draft-files.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using Cells = std::vector<std::optional<std::int64_t>>;
// Short name for an empty cell in Cells literals.
constexpr std::nullopt_t empty = std::nullopt;

Performer performer(const std::string& id)
{
    // Looks the id up in the test content directory that the fixture installs.
    auto found = PerformerDirectory::performer(id);
    // An unknown id throws, so a misspelled id fails the test instead of yielding an empty
    // performer.
    if (!found)
        throw std::logic_error("unknown test performer " + id);
    return *found;
}

class DraftEditing : public ::testing::Test {
protected:
    test::ModelFixture fixture; // installs the test content's directory
};

TEST_F(DraftEditing, cellsComparisonAndComposition)
{
    // Fields in order: performer id, grid, cells, remembered choices and unavailable scenes by
    // cell. The last two are left empty here; the draft named held below fills the unavailable
    // one.
    const DesktopDraft draft {"alpha", {2, 2}, {1, 2, empty, 4, 5, 6}, {}, {}};
    // A 2 by 2 grid has four cells, so draftCells drops the extra 5 and 6; one empty cell gives
    // emptyCount 1.
    EXPECT_EQ(draftCells(draft), (Cells {1, 2, empty, 4}));
    EXPECT_EQ(emptyCount(draft), 1);
    // Any empty cell means there is no composition to apply.
    EXPECT_EQ(draftComposition(draft), std::nullopt);
    const DesktopDraft full {"alpha", {1, 2}, {2, 1, 3}, {}, {}};
    // The 1 by 2 draft is trimmed to {2, 1}.
    EXPECT_EQ(draftComposition(full), (DesktopComposition {"alpha", {1, 2}, {2, 1}}));
    EXPECT_TRUE(draftMatches(full, {"alpha", {1, 2}, {2, 1}}));
    // Matching compares the grid too: the same scenes on a 2 by 1 grid do not match.
    EXPECT_FALSE(draftMatches(full, {"alpha", {2, 1}, {2, 1}}));
    // A grid the performer does not allow is no composition.
    EXPECT_EQ(draftComposition(DesktopDraft {"beta", {1, 2}, {11, 12}, {}, {}}), std::nullopt);
}

TEST_F(DraftEditing, switchingAwayAndBackRestoresTheArrangementLeft)
{
    DesktopDraft draft {"alpha", {2, 3}, {6, 5, empty, 3, 2, 1}, {}, {}};
    const DesktopDraft left = draft;
    // Switching away remembers alpha's grid and cells; beta, never chosen before, starts from its
    // opening.
    switchPerformer(draft, performer("beta"));
    // beta has an opening grid, so it starts from its opening.
    EXPECT_EQ(draft.grid, (GridSize {2, 2}));
    EXPECT_EQ(draftCells(draft), (Cells {11, 12, 13, 14}));
    switchPerformer(draft, performer("alpha"));
    EXPECT_EQ(draft.grid, left.grid);
    EXPECT_EQ(draftCells(draft), draftCells(left));
    EXPECT_TRUE(draft.unavailable.empty());
    // Switching to the draft's own performer changes nothing.
    const DesktopDraft before = draft;
    switchPerformer(draft, performer("alpha"));
    EXPECT_EQ(draft, before);
}

TEST_F(DraftEditing, aStoryAlwaysRestartsFromItsOwnOrder)
{
    // The story draft is out of order, with 22 before 21.
    DesktopDraft draft {"story", {2, 2}, {22, 21, 23, 24}, {}, {}};
    switchPerformer(draft, performer("alpha"));
    switchPerformer(draft, performer("story"));
    // Coming back ignores the remembered order and restores 21 to 24.
    EXPECT_EQ(draftCells(draft), (Cells {21, 22, 23, 24}));
}

TEST_F(DraftEditing, aRememberedArrangementThatNoLongerFitsFallsBack)
{
    DesktopDraft draft {"beta", {2, 2}, {11, 12, 13, 14}, {}, {}};
    // A 10-cell grid is never valid; the opening comes instead.
    draft.choices["alpha"] = SavedDesktopDraft::Choice {{2, 5}, {}};
    switchPerformer(draft, performer("alpha"));
    EXPECT_EQ(draft.grid, (GridSize {2, 2}));
    EXPECT_EQ(draftCells(draft), (Cells {1, 2, 3, 4}));

    // A remembered scene of another performer leaves its cell empty and is
    // kept as unavailable.
    DesktopDraft other {"beta", {2, 2}, {11, 12, 13, 14}, {}, {}};
    other.choices["alpha"] = SavedDesktopDraft::Choice {
        {1, 2}, {SavedDesktopDraft::Scene {std::nullopt, 2}, SavedDesktopDraft::Scene {std::nullopt, 12}}};
    switchPerformer(other, performer("alpha"));
    EXPECT_EQ(draftCells(other), (Cells {2, empty}));
    ASSERT_EQ(other.unavailable.size(), 1u);
    // The unresolvable scene is kept under its cell index, 1, with its handle.
    EXPECT_EQ(other.unavailable.at(1).handle, 12);
}

TEST_F(DraftEditing, aFirstSwitchKeepsAGridThePerformerAllowsWithoutFillingUp)
{
    DesktopDraft draft {"beta", {3, 3}, {11, 12, 13, 14, 11, 12, 13, 14, 11}, {}, {}};
    Performer few = performer("alpha");
    // Alpha is cut down to four scenes for this test.
    few.sceneIDs = {1, 2, 3, 4};
    switchPerformer(draft, few);
    // The 3 by 3 grid survives because alpha allows it.
    EXPECT_EQ(draft.grid, (GridSize {3, 3}));
    // Scenes are not repeated to fill the grid: four placed, five cells left empty.
    EXPECT_EQ(draftCells(draft), (Cells {1, 2, 3, 4, empty, empty, empty, empty, empty}));
}

struct MoveCase {
    const char* name;
    std::string performer;
    GridSize grid;
    Cells cells;
    // Source and target cell indexes for moveScene.
    int from;
    int to;
    // Expected return value; after is the cell list expected afterwards, unchanged when refused.
    bool moved;
    Cells after;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class DraftMoves : public DraftEditing, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DraftMoves, moveOrRefuse)
{
    const MoveCase& c = GetParam();
    DesktopDraft draft {c.performer, c.grid, c.cells, {}, {}};
    EXPECT_EQ(moveScene(draft, c.from, c.to), c.moved);
    EXPECT_EQ(draftCells(draft), c.after);
}

// Moving 0 to 2 takes the 1 out, shifts 2 and 3 left and inserts it at 2. Moving 3 to 0 shifts the
// rest right, empty cell included. An empty source, the same cell or index 4 on a 2 by 2 grid is
// refused. A story only swaps within the pair 0 and 1.
INSTANTIATE_TEST_SUITE_P(Cases, DraftMoves,
    ::testing::Values(
        MoveCase {"freeMoveShiftsTheCellsBetween", "alpha", {2, 2}, {1, 2, 3, empty}, 0, 2, true, {2, 3, 1, empty}},
        MoveCase {"emptyCellsMoveLikeFilledOnes", "alpha", {2, 2}, {1, empty, 3, 4}, 3, 0, true, {4, 1, empty, 3}},
        MoveCase {"anEmptySourceIsRefused", "alpha", {2, 2}, {1, empty, 3, 4}, 1, 3, false, {1, empty, 3, 4}},
        MoveCase {"theSameCellIsRefused", "alpha", {2, 2}, {1, 2, 3, 4}, 2, 2, false, {1, 2, 3, 4}},
        MoveCase {"outsideTheGridIsRefused", "alpha", {2, 2}, {1, 2, 3, 4}, 0, 4, false, {1, 2, 3, 4}},
        MoveCase {"aStoryPairIsExchanged", "story", {2, 2}, {21, 22, 23, 24}, 0, 1, true, {22, 21, 23, 24}},
        MoveCase {"aStoryMoveOutsideThePairComesBack", "story", {2, 2}, {21, 22, 23, 24}, 0, 2, false,
            {21, 22, 23, 24}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DraftEditing, placingAScene)
{
    // Only two cells are given, so cells 2 and 3 are empty.
    DesktopDraft draft {"alpha", {2, 2}, {1, 2}, {}, {}};
    // Cell 3 holds a scene that no longer resolves.
    draft.unavailable[3] = SavedDesktopDraft::Scene {std::string("alpha/gone"), 99};
    EXPECT_TRUE(placeScene(draft, 5, 3));
    EXPECT_EQ(draftCells(draft), (Cells {1, 2, empty, 5}));
    // Placing into that cell replaces it and drops its unavailable entry.
    EXPECT_TRUE(draft.unavailable.empty());
    // Scene 11 belongs to beta, so alpha refuses it.
    EXPECT_FALSE(placeScene(draft, 11, 2)); // another performer's scene
    EXPECT_FALSE(placeScene(draft, 5, 4)); // outside the grid
    DesktopDraft story {"story", {2, 2}, {21, 22, 23, 24}, {}, {}};
    // A story refuses placing even its own scene.
    EXPECT_FALSE(placeScene(story, 21, 0));
    // Nothing moves while a cell holds a scene that no longer resolves.
    DesktopDraft held {"alpha", {2, 2}, {1, 2, 3, empty}, {}, {{3, {std::nullopt, 99}}}};
    // The unavailable entry at cell 3 blocks even a move between two filled cells.
    EXPECT_FALSE(moveScene(held, 0, 1));
}

} // namespace
} // namespace pellowmar
