/*
 * Exercises the controller that lets a card be dragged from one cell of a 3 x 3 draft onto
 * another. The fixture hands it hooks that read the test's fields and record every call. Work the
 * controller schedules is held in `pending` until the test runs it. A drag goes through change
 * (lift), end (release), a settle delay, and then a single move request whose success moves focus
 * to the new cell. The tests check each way a drag can stop short: escape, cancel, a lost gesture,
 * a stale draft, a refused drag or a reduced-motion setting.
 */
#include "ui/logic/scene-drag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pellowmar {
namespace {

// The drag controller over a recorded model: a 3 x 3 draft, deferred work
// held until the test runs it.
class SceneDragTest : public testing::Test {
protected:
    // `drag` is declared last, so every field its hooks read already exists when it is built here;
    // the draft is filled afterwards, which works because the hooks read it only when called.
    SceneDragTest()
        : drag(hooks())
    {
        draft.rows = 3;
        draft.columns = 3;
        for (int i = 0; i < 9; ++i)
            draft.cells.emplace_back(100 + i);
        drag.setLayout(layout);
    }

    SceneDragController::Hooks hooks()
    {
        SceneDragController::Hooks h;
        // Each hook reads the fixture's fields at call time, so a test that changes `mayDrag` or
        // `draft` later is seen by the next call.
        h.mayDrag = [this] { return mayDrag; };
        h.draft = [this] { return draft; };
        // Every request is recorded, the refused ones too, so a test can tell "never asked"
        // (empty) from "asked and refused".
        h.move = [this](int from, int to) {
            moves.emplace_back(from, to);
            // The model refuses the same cell and cells outside the grid.
            return from != to && to >= 0 && to < 9;
        };
        h.focusSlot = [this](int slot) { focused.push_back(slot); };
        h.dragCursor = [this](bool on) { cursor.push_back(on); };
        // Deferred work is kept rather than run, and the requested delay is logged, so
        // timing-dependent steps happen only when the test calls runPending.
        h.after = [this](double seconds, std::function<void()> work) {
            delays.push_back(seconds);
            pending.push_back(std::move(work));
        };
        return h;
    }

    void runPending()
    {
        // The queue is moved out and cleared before running, so work scheduled by a running item
        // waits for the next call instead of running in this loop.
        auto work = std::move(pending);
        pending.clear();
        for (auto& w : work)
            w();
    }

    // The translation that carries the card of `from` onto the centre of `to`.
    Point towards(int from, int to) const { return slotCellCentre(layout, to) - slotCellCentre(layout, from); }
    Point centre(int cell) const { return slotCellCentre(layout, cell); }

    // The same layout is given to the controller and used for `towards` and `centre`, so the
    // test's offsets and drop points match the controller's geometry.
    const SlotGridLayout layout {700, 500, 3, 3, 2};
    DraftSnapshot draft;
    bool mayDrag = true;
    std::vector<std::pair<int, int>> moves;
    std::vector<int> focused;
    std::vector<bool> cursor;
    std::vector<double> delays;
    std::vector<std::function<void()>> pending;
    SceneDragController drag;
};

TEST_F(SceneDragTest, HoldOverCellFourAndDropMovesZeroToFour)
{
    drag.change(0, towards(0, 4));
    ASSERT_TRUE(drag.active());
    EXPECT_TRUE(drag.lifted(0));
    EXPECT_EQ(drag.destination(), 4);
    EXPECT_EQ(focused, (std::vector<int> {0}));
    EXPECT_EQ(cursor, (std::vector<bool> {true}));
    // The held card follows the pointer; cards 1 to 4 slide one place back.
    EXPECT_EQ(drag.displayOffset(0), towards(0, 4));
    // Lifting 0 and hovering over 4 shifts cards 1, 2, 3 and 4 each onto the previous slot,
    // filling the gap; card 5 is past the destination and stays put.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(drag.displayOffset(i), towards(i, i - 1)) << i;
    EXPECT_EQ(drag.displayOffset(5), (Point {}));

    drag.end(0, towards(0, 4), centre(4));
    drag.gestureEnded();
    EXPECT_TRUE(drag.settling());
    EXPECT_FALSE(drag.lifted(0));
    EXPECT_EQ(cursor, (std::vector<bool> {true, false}));
    EXPECT_EQ(drag.displayOffset(0), towards(0, 4)); // settles on its target
    EXPECT_TRUE(moves.empty());
    // The move waits for one deferred settle step; nothing reaches the model before it runs.
    EXPECT_EQ(delays, (std::vector<double> {0.22}));

    runPending();
    EXPECT_FALSE(drag.active());
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>> {{0, 4}}));
    // Focus goes first to the lifted cell, then to the destination once the model accepts the
    // move.
    EXPECT_EQ(focused, (std::vector<int> {0, 4}));
}

TEST_F(SceneDragTest, CardsBetweenSlideForwardWhenMovingBack)
{
    drag.change(5, towards(5, 2));
    EXPECT_EQ(drag.destination(), 2);
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(drag.displayOffset(i), towards(i, i + 1)) << i;
    EXPECT_EQ(drag.displayOffset(1), (Point {}));
    EXPECT_EQ(drag.displayOffset(6), (Point {}));
}

TEST_F(SceneDragTest, ReleaseOutsideTheGridPutsTheCardBack)
{
    drag.change(0, towards(0, 4));
    // A release point with negative x is outside the grid, so the destination falls back to the
    // card's own cell and its offset returns to zero.
    drag.end(0, towards(0, 4), {-10, 200});
    EXPECT_EQ(drag.destination(), 0);
    EXPECT_EQ(drag.displayOffset(0), (Point {}));
    runPending();
    EXPECT_FALSE(drag.active());
    EXPECT_TRUE(moves.empty());
}

TEST_F(SceneDragTest, EscapeCancelsAndIgnoresTheRestOfTheGesture)
{
    EXPECT_FALSE(drag.escape()); // no drag: the key passes on
    drag.change(0, towards(0, 4));
    EXPECT_TRUE(drag.escape());
    EXPECT_TRUE(drag.settling());
    EXPECT_EQ(drag.destination(), 0);
    runPending();
    EXPECT_FALSE(drag.active());

    // The same gesture moves on and is released: nothing starts or moves.
    drag.change(0, towards(0, 8));
    drag.end(0, towards(0, 8), centre(8));
    EXPECT_FALSE(drag.active());
    runPending();
    EXPECT_TRUE(moves.empty());

    // The next gesture works again.
    drag.gestureEnded();
    drag.change(0, towards(0, 1));
    EXPECT_TRUE(drag.active());
}

TEST_F(SceneDragTest, StaleSnapshotCallsNothing)
{
    drag.change(0, towards(0, 4));
    drag.end(0, towards(0, 4), centre(4));
    draft.cells[7] = std::nullopt; // the model changed the draft meanwhile
    runPending();
    EXPECT_FALSE(drag.active());
    EXPECT_TRUE(moves.empty());
}

TEST_F(SceneDragTest, OutsideChangeEndsTheDragAtOnce)
{
    drag.change(0, towards(0, 4));
    drag.cancel();
    EXPECT_FALSE(drag.active());
    EXPECT_EQ(cursor, (std::vector<bool> {true, false}));
    // The rest of the held gesture is ignored until it ends.
    drag.change(0, towards(0, 5));
    EXPECT_FALSE(drag.active());
    drag.gestureEnded();
    drag.change(0, towards(0, 5));
    EXPECT_TRUE(drag.active());
    EXPECT_TRUE(moves.empty());
}

TEST_F(SceneDragTest, LateCompletionOfAnOlderDragIsDropped)
{
    drag.change(0, towards(0, 4));
    drag.end(0, towards(0, 4), centre(4));
    drag.gestureEnded();
    // The first drag's completion is set aside, the drag is cancelled and a new one is started;
    // running the old work afterwards must neither end the new drag nor request a move.
    auto older = std::move(pending);
    pending.clear();
    drag.cancel(); // the draft changed: that drag is gone
    drag.change(2, towards(2, 3));
    for (auto& work : older)
        work();
    EXPECT_TRUE(drag.active());
    EXPECT_TRUE(moves.empty());
}

TEST_F(SceneDragTest, ReduceMotionFinishesAtOnce)
{
    drag.setReduceMotion(true);
    drag.change(0, towards(0, 4));
    drag.end(0, towards(0, 4), centre(4));
    EXPECT_FALSE(drag.active());
    EXPECT_TRUE(delays.empty());
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>> {{0, 4}}));
}

TEST_F(SceneDragTest, NoDragFromAnEmptyCellOrWhileRefused)
{
    draft.cells[3] = std::nullopt;
    drag.change(3, towards(3, 0));
    // Cell 9 is past the last of the nine cells, so no drag starts there either.
    drag.change(9, {20, 0});
    EXPECT_FALSE(drag.active());
    EXPECT_TRUE(cursor.empty());

    mayDrag = false; // busy, a dialog open or another page
    drag.change(0, towards(0, 4));
    EXPECT_FALSE(drag.active());
}

TEST_F(SceneDragTest, LostGestureSettlesWithoutAMove)
{
    drag.change(0, towards(0, 4));
    drag.gestureEnded();
    EXPECT_TRUE(drag.settling());
    EXPECT_EQ(drag.destination(), 0);
    runPending();
    EXPECT_TRUE(moves.empty());
}

TEST_F(SceneDragTest, DropOnItsOwnCellAsksAndChangesNothing)
{
    // A small translation keeps the card over its own cell 4.
    drag.change(4, {3, -2});
    drag.end(4, {3, -2}, centre(4));
    runPending();
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>> {{4, 4}}));
    EXPECT_EQ(focused, (std::vector<int> {4})); // no second focus: nothing moved
}

TEST_F(SceneDragTest, AssistiveMovesOnlyWithoutADrag)
{
    // A target of -1 is refused by the model, so no focus follows; 3 + 1 = 4 is accepted, and
    // focus moves to 4.
    drag.moveByOne(0, -1);
    drag.moveByOne(3, 1);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>> {{0, -1}, {3, 4}}));
    EXPECT_EQ(focused, (std::vector<int> {4}));
    moves.clear();
    drag.change(0, towards(0, 4));
    drag.moveByOne(5, 1);
    EXPECT_TRUE(moves.empty());
}

} // namespace
} // namespace pellowmar
