/*
 * Builds the draft the user edits from a saved draft, resolving each saved scene for the saved
 * performer and remembering those that fail.
 */
#include "content/desktop-draft.h"

namespace pellowmar {
namespace {

bool withinLimits(const SavedDesktopDraft::Choice& choice)
{
    return choice.grid.isValid() && choice.bank.size() <= 9;
}

} // namespace

std::optional<DesktopDraft> DesktopDraft::fromSaved(const SavedDesktopDraft& saved)
{
    if (!withinLimits(saved.choice))
        return std::nullopt;
    for (const auto& [id, choice] : saved.choices) {
        if (!withinLimits(choice))
            return std::nullopt;
    }

    DesktopDraft draft;
    draft.performer = saved.performer;
    draft.grid = saved.choice.grid;
    draft.choices = saved.choices;
    for (std::size_t position = 0; position < saved.choice.bank.size(); ++position) {
        const auto& entry = saved.choice.bank[position];
        if (!entry) {
            draft.bank.push_back(std::nullopt);
            continue;
        }
        const auto id = SavedDesktopDraft::resolve(*entry, saved.performer);
        draft.bank.push_back(id);
        // An unresolved entry leaves an empty slot but is kept by position, so a later save can
        // write it back.
        if (!id)
            draft.unavailable.emplace(static_cast<std::int64_t>(position), *entry);
    }
    const auto cells = static_cast<std::size_t>(draft.grid.cellCount());
    // Short banks gain empty slots: a 3x3 grid with four saved entries gains five.
    if (draft.bank.size() < cells)
        draft.bank.resize(cells);
    return draft;
}

} // namespace pellowmar
