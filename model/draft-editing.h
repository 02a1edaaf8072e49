#pragma once
// The rules of the draft being edited: what its cells show, when it matches an
// arrangement, how it turns into a composition, and the edits the home page
// makes (switching performer, placing and moving scenes).
#include "content/desktop-composition.h"
#include "content/desktop-draft.h"
#include "content/performer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellowmar {

// Exactly rows x columns cells in row order: bank entry i, or empty where the
// bank ends. Bank entries past the grid are kept but not shown.
std::vector<std::optional<std::int64_t>> draftCells(const DesktopDraft& draft);
int emptyCount(const DesktopDraft& draft);

// Same performer and grid, and every cell holds the composition's scene there.
bool draftMatches(const DesktopDraft& draft, const DesktopComposition& composition);

// The draft as a composition: none while a cell is empty or when the result
// would not be a valid composition.
std::optional<DesktopComposition> draftComposition(const DesktopDraft& draft);

// A fresh draft that shows the composition: its performer, grid and scenes,
// nothing remembered of other performers.
DesktopDraft draftShowing(const DesktopComposition& composition);

// Switches the draft to another performer, remembering the arrangement left
// behind under the old performer and restoring the one remembered for the new
// performer when it still fits. Switching to the draft's own performer changes
// nothing.
void switchPerformer(DesktopDraft& draft, const Performer& performer);

// Writes the scene into the cell when the draft's performer is known, has no
// story and lists the scene, and the cell lies in the grid; the cell's
// unresolved saved scene is forgotten. Answers whether it wrote.
bool placeScene(DesktopDraft& draft, std::int64_t scene, std::int64_t cell);

// Takes the scene of cell `from` out and inserts it at `to`, the cells between
// shifting by one. A story performer's cells are then brought back into the
// story's swap pairs. Answers whether the cells changed.
bool moveScene(DesktopDraft& draft, std::int64_t from, std::int64_t to);

} // namespace pellowmar
