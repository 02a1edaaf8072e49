#pragma once
// Picking up a filled slot card and dropping it on another cell. While a card
// is held it follows the pointer and the cards between its cell and the cell
// under it slide one place towards the vacated cell, so the grid previews the
// move; on release the card settles on its target and, once settled, the move
// is asked of the model, but only when the draft is still the one the drag
// began with. Escape, a release outside the grid, a lost gesture or any outside
// change put the card back without a move.
//
// The controller owns no timer, cursor or model: the views hand it their
// hooks, so the whole state machine runs headless in the tests.
#include "base/geometry.h"
#include "ui/logic/slot-grid-geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pellowmar {

// The draft as a drag sees it: its grid and one scene id or none per cell.
struct DraftSnapshot {
    int rows = 0;
    int columns = 0;
    std::vector<std::optional<std::int64_t>> cells;
    bool operator==(const DraftSnapshot&) const = default;
};

class SceneDragController {
public:
    // The card travels this far before a press becomes a drag.
    static constexpr double startDistance = 6;
    // From release to the move: the settle animation's length.
    static constexpr double settleSeconds = 0.22;

    struct Hooks {
        // Whether a card may be moved now: the model is not busy, no dialog is
        // open and the desktop page shows.
        std::function<bool()> mayDrag;
        std::function<DraftSnapshot()> draft;
        // The model's move of the scene of one cell to another; whether the
        // draft changed.
        std::function<bool(int from, int to)> move;
        // Keyboard focus to the card of a cell.
        std::function<void(int slot)> focusSlot;
        // The closed hand everywhere in the window, on or off.
        std::function<void(bool on)> dragCursor;
        // Runs `work` once after `seconds` on the main thread.
        std::function<void(double seconds, std::function<void()> work)> after;
        // After every change of what the grid shows.
        std::function<void()> changed;
    };

    explicit SceneDragController(Hooks hooks);

    void setLayout(const SlotGridLayout& layout) { layout_ = layout; }
    const SlotGridLayout& layout() const { return layout_; }
    void setReduceMotion(bool on) { reduceMotion_ = on; }

    // A move of the pointer gesture that began on the card of `slot`,
    // `translation` from where it began.
    void change(int slot, Point translation);
    // Its release at `location` in the grid's space.
    void end(int slot, Point translation, Point location);
    // The gesture ended or the system took it away.
    void gestureEnded();
    // Escape: whether the key was used (only while a drag exists).
    bool escape();
    // The draft, the dialog, the busy flag or the grid's size changed, or the
    // grid left the screen: the drag ends at once, without a move.
    void cancel();
    // The assistive move of a card one place back (-1) or on (+1).
    void moveByOne(int slot, int delta);

    bool active() const { return drag_.has_value(); }
    bool settling() const { return drag_ && drag_->settling; }
    std::optional<int> source() const;
    std::optional<int> destination() const;
    // The held card, not yet released.
    bool lifted(int slot) const;
    // Where the card of `slot` is drawn, from its own cell centre.
    Point displayOffset(int slot) const;

private:
    struct Drag {
        std::uint64_t id = 0;
        int source = 0;
        int destination = 0;
        DraftSnapshot snapshot;
        Point translation;
        bool settling = false;
    };

    void settle(bool commit);
    void finish(std::uint64_t id, bool commit);
    void endCursor();
    void notify();

    Hooks hooks_;
    SlotGridLayout layout_;
    bool reduceMotion_ = false;
    std::optional<Drag> drag_;
    std::uint64_t nextID_ = 1;
    bool gestureActive_ = false;
    bool ignoreGesture_ = false;
    bool cursorActive_ = false;
};

} // namespace pellowmar
