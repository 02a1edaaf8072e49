/*
 * Pure rules over DesktopDraft. draftCells clips or pads the bank to the grid, and emptyCount,
 * draftMatches and draftComposition all read through it, so bank entries past the grid never
 * count. switchPerformer stores the arrangement it leaves in draft.choices, then picks the new one
 * in this order: story, remembered choice, current grid, else opening composition. placeScene and
 * moveScene look the performer up in PerformerDirectory and refuse any edit that does not fit.
 */
#include "model/draft-editing.h"

#include "content/performer-directory.h"
#include "store/draft-files.h"

#include <algorithm>

namespace pellowmar {

namespace {

std::size_t cellCountOf(const DesktopDraft& draft)
{
    // A grid whose cellCount is zero or negative yields no cells, rather than a negative converted
    // to a huge size_t.
    return draft.grid.cellCount() > 0 ? static_cast<std::size_t>(draft.grid.cellCount()) : 0;
}

bool allows(const Performer& performer, const GridSize& grid)
{
    // A grid is allowed only when it is valid and listed in the performer's layouts.
    return grid.isValid() && performer.layouts.contains(grid);
}

// The bank rebuilt from a remembered arrangement: each saved scene resolved for
// the performer (by key, else by its number), anything that no longer resolves
// left empty and remembered as unavailable.
void restore(DesktopDraft& draft, const Performer& performer, const SavedDesktopDraft::Choice& choice)
{
    draft.grid = choice.grid;
    draft.bank.clear();
    for (std::size_t index = 0; index < choice.bank.size(); ++index) {
        const auto& entry = choice.bank[index];
        if (!entry) {
            draft.bank.push_back(std::nullopt);
            continue;
        }
        const auto id = SavedDesktopDraft::resolve(*entry, performer.id);
        draft.bank.push_back(id);
        // An unresolved entry leaves its cell empty and is recorded in unavailable under its
        // index. placeScene forgets it, and moveScene refuses while any remain.
        if (!id)
            draft.unavailable.insert_or_assign(static_cast<std::int64_t>(index), *entry);
    }
    // The bank is padded up to the grid but never shrunk. For example, a saved bank of 4 on a 3x3
    // grid gets 5 empty cells appended.
    if (draft.bank.size() < cellCountOf(draft))
        draft.bank.resize(cellCountOf(draft));
}

std::vector<std::optional<std::int64_t>> filled(const std::vector<std::int64_t>& scenes)
{
    return {scenes.begin(), scenes.end()};
}

} // namespace

std::vector<std::optional<std::int64_t>> draftCells(const DesktopDraft& draft)
{
    const std::size_t count = cellCountOf(draft);
    std::vector<std::optional<std::int64_t>> cells(count);
    // For example, a 2x2 grid with a bank of 6 shows the first 4, and a bank of 3 leaves the last
    // cell empty.
    std::copy_n(draft.bank.begin(), std::min(count, draft.bank.size()), cells.begin());
    return cells;
}

int emptyCount(const DesktopDraft& draft)
{
    const auto cells = draftCells(draft);
    return static_cast<int>(std::count(cells.begin(), cells.end(), std::nullopt));
}

bool draftMatches(const DesktopDraft& draft, const DesktopComposition& composition)
{
    if (draft.performer != composition.performer || draft.grid != composition.grid)
        return false;
    const auto cells = draftCells(draft);
    if (cells.size() != composition.scenes.size())
        return false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // An empty cell never matches, even where the composition's scene list is shorter.
        if (!cells[i] || *cells[i] != composition.scenes[i])
            return false;
    }
    return true;
}

std::optional<DesktopComposition> draftComposition(const DesktopDraft& draft)
{
    if (emptyCount(draft) > 0)
        return std::nullopt;
    DesktopComposition composition {draft.performer, draft.grid, {}};
    for (const auto& cell : draftCells(draft))
        composition.scenes.push_back(*cell);
    // Filled cells are still not enough: DesktopComposition decides validity itself.
    if (!composition.isValid())
        return std::nullopt;
    return composition;
}

DesktopDraft draftShowing(const DesktopComposition& composition)
{
    DesktopDraft draft;
    draft.performer = composition.performer;
    draft.grid = composition.grid;
    draft.bank = filled(composition.scenes);
    return draft;
}

void switchPerformer(DesktopDraft& draft, const Performer& performer)
{
    if (performer.id == draft.performer)
        return;
    // The leaving arrangement is saved under the old performer before anything changes.
    // unavailable is cleared because its indices refer to the old bank.
    draft.choices.insert_or_assign(draft.performer, savedDesktopDraft(draft).choice);
    draft.unavailable.clear();

    // A story performer always shows its story's grid and scenes, ignoring any remembered choice.
    if (performer.story) {
        draft.grid = performer.story->grid;
        draft.bank = filled(performer.story->scenes);
    } else if (const auto saved = draft.choices.find(performer.id);
               saved != draft.choices.end() && allows(performer, saved->second.grid)) {
        restore(draft, performer, saved->second);
    } else if (saved == draft.choices.end() && !performer.openingGrid && allows(performer, draft.grid)) {
        const std::size_t count = std::min(performer.sceneIDs.size(), cellCountOf(draft));
        draft.bank = filled({performer.sceneIDs.begin(), performer.sceneIDs.begin() + static_cast<std::ptrdiff_t>(count)});
    } else {
        const DesktopComposition opening = DesktopComposition::opening(performer);
        draft.grid = opening.grid;
        draft.bank = filled(opening.scenes);
    }
    draft.performer = performer.id;
}

bool placeScene(DesktopDraft& draft, std::int64_t scene, std::int64_t cell)
{
    const auto performer = PerformerDirectory::performer(draft.performer);
    // Story performers cannot be edited cell by cell, and the cell must lie inside the grid.
    if (!performer || performer->story || cell < 0 || cell >= draft.grid.cellCount())
        return false;
    if (std::find(performer->sceneIDs.begin(), performer->sceneIDs.end(), scene) == performer->sceneIDs.end())
        return false;
    const auto index = static_cast<std::size_t>(cell);
    // The bank may be shorter than the grid, so it grows just enough to reach the cell.
    if (draft.bank.size() <= index)
        draft.bank.resize(index + 1);
    draft.bank[index] = scene;
    draft.unavailable.erase(cell);
    return true;
}

bool moveScene(DesktopDraft& draft, std::int64_t from, std::int64_t to)
{
    // Moves are refused while any cell still holds an unresolved saved scene.
    if (!draft.unavailable.empty())
        return false;
    const std::int64_t count = draft.grid.cellCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    auto cells = draftCells(draft);
    auto moved = cells;
    // Example: cells [A, B, C] moved from 0 to 2 become [B, C, A].
    const auto taken = moved[static_cast<std::size_t>(from)];
    moved.erase(moved.begin() + from);
    moved.insert(moved.begin() + to, taken);

    const auto performer = PerformerDirectory::performer(draft.performer);
    // For a story, every cell must be filled and the story must have swap pairs. The moved order
    // is only a preference handed to alignedScenes, and an unchanged result counts as no move.
    if (performer && performer->story) {
        const Story& story = *performer->story;
        if (story.pairs.empty() || std::count(cells.begin(), cells.end(), std::nullopt) > 0)
            return false;
        std::vector<std::int64_t> scenes, preferred;
        for (const auto& cell : cells)
            scenes.push_back(*cell);
        for (const auto& cell : moved)
            preferred.push_back(*cell);
        const auto aligned = story.alignedScenes(story.scenes, preferred, scenes);
        if (aligned == scenes)
            return false;
        draft.bank = filled(aligned);
        return true;
    }

    // Moving an empty cell is refused. Only the first n bank entries are overwritten, so entries
    // past the grid survive.
    if (!taken || moved == cells)
        return false;
    const std::size_t n = cells.size();
    if (draft.bank.size() < n)
        draft.bank.resize(n);
    std::copy(moved.begin(), moved.end(), draft.bank.begin());
    return true;
}

} // namespace pellowmar
