/*
 * Runs the drag state machine. change creates a Drag on the first movement of a filled cell and
 * keeps its destination current. end, gestureEnded and escape all lead to settle, which snaps the
 * card to its target and hands finish to the after hook. finish applies the move only when the
 * snapshot still equals the live draft. Each Drag carries a fresh id, so a finish queued for a
 * drag that cancel already dropped finds another id or none and does nothing. ignoreGesture_
 * swallows the rest of a gesture after escape or cancel, until gestureEnded clears it.
 */
#include "ui/logic/scene-drag.h"

#include <utility>

namespace pellowmar {

SceneDragController::SceneDragController(Hooks hooks)
    : hooks_(std::move(hooks))
{
}

std::optional<int> SceneDragController::source() const
{
    if (!drag_)
        return std::nullopt;
    return drag_->source;
}

std::optional<int> SceneDragController::destination() const
{
    if (!drag_)
        return std::nullopt;
    return drag_->destination;
}

bool SceneDragController::lifted(int slot) const
{
    return drag_ && drag_->source == slot && !drag_->settling;
}

void SceneDragController::change(int slot, Point translation)
{
    // Set even when the move is ignored, so cancel knows a gesture is still running and can ignore
    // its remainder.
    gestureActive_ = true;
    if (ignoreGesture_ || !hooks_.mayDrag())
        return;
    if (!drag_) {
        DraftSnapshot snapshot = hooks_.draft();
        // A press on an empty or out-of-range cell starts no drag; the snapshot taken here is what
        // finish later compares against the draft.
        if (slot < 0 || slot >= static_cast<int>(snapshot.cells.size()) || !snapshot.cells[size_t(slot)])
            return;
        drag_ = Drag {nextID_++, slot, slot, std::move(snapshot), {}, false};
        hooks_.focusSlot(slot);
    }
    // Moves from another card's gesture, and moves made while the card settles, leave the drag
    // unchanged.
    if (drag_->source != slot || drag_->settling)
        return;
    if (!cursorActive_) {
        cursorActive_ = true;
        hooks_.dragCursor(true);
    }
    drag_->translation = translation;
    drag_->destination = nearestSlotCell(layout_, slotCellCentre(layout_, slot) + translation);
    notify();
}

void SceneDragController::end(int slot, Point translation, Point location)
{
    if (!drag_ || drag_->source != slot || ignoreGesture_)
        return;
    change(slot, translation);
    // change runs first, so the destination reflects the final translation; a release outside the
    // grid's rectangle then puts the card back.
    const bool commit = Rect(0, 0, layout_.width, layout_.height).contains(location);
    settle(commit);
}

void SceneDragController::gestureEnded()
{
    gestureActive_ = false;
    ignoreGesture_ = false;
    if (drag_ && !drag_->settling)
        settle(false);
}

bool SceneDragController::escape()
{
    if (!drag_)
        return false;
    ignoreGesture_ = true;
    settle(false);
    return true;
}

void SceneDragController::cancel()
{
    endCursor();
    if (!drag_)
        return;
    ignoreGesture_ = gestureActive_;
    drag_.reset();
    notify();
}

void SceneDragController::moveByOne(int slot, int delta)
{
    if (drag_)
        return;
    if (hooks_.move(slot, slot + delta))
        hooks_.focusSlot(slot + delta);
}

Point SceneDragController::displayOffset(int slot) const
{
    if (!drag_)
        return {};
    const int a = drag_->source;
    const int b = drag_->destination;
    if (slot == a)
        return drag_->translation;
    int shown = slot;
    // Example: source 1, destination 3 draws cells 2 and 3 at the centres of cells 1 and 2, one
    // place towards the vacated cell; cells outside that range stay put.
    if (a < b && a < slot && slot <= b)
        shown = slot - 1;
    else if (b < a && b <= slot && slot < a)
        shown = slot + 1;
    return slotCellCentre(layout_, shown) - slotCellCentre(layout_, slot);
}

void SceneDragController::settle(bool commit)
{
    endCursor();
    if (!drag_ || drag_->settling)
        return;
    drag_->settling = true;
    if (!commit)
        drag_->destination = drag_->source;
    // The translation now points from the source cell to the target cell, so displayOffset draws
    // the card there while it settles; without a commit it is zero.
    drag_->translation = slotCellCentre(layout_, drag_->destination) - slotCellCentre(layout_, drag_->source);
    notify();
    const std::uint64_t id = drag_->id;
    // With reduced motion, finish runs inline before settle returns.
    if (reduceMotion_)
        finish(id, commit);
    else
        hooks_.after(settleSeconds, [this, id, commit] { finish(id, commit); });
}

void SceneDragController::finish(std::uint64_t id, bool commit)
{
    if (!drag_ || drag_->id != id)
        return;
    // drag_ is cleared before the hooks below run, so they see no active drag.
    const Drag drag = std::move(*drag_);
    drag_.reset();
    notify();
    if (commit && hooks_.draft() == drag.snapshot && hooks_.move(drag.source, drag.destination))
        hooks_.focusSlot(drag.destination);
}

void SceneDragController::endCursor()
{
    if (!cursorActive_)
        return;
    cursorActive_ = false;
    hooks_.dragCursor(false);
}

void SceneDragController::notify()
{
    if (hooks_.changed)
        hooks_.changed();
}

} // namespace pellowmar
