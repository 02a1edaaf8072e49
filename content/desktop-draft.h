#pragma once
#include "content/grid-size.h"
#include "content/saved-desktop-draft.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// The arrangement the user is editing, in memory.
struct DesktopDraft {
    std::string performer;
    GridSize grid;
    // Slot contents in row order: a scene id of the current performer, or empty.
    // At least rows x columns entries, at most 9.
    std::vector<std::optional<std::int64_t>> bank;
    std::map<std::string, SavedDesktopDraft::Choice> choices;
    // Slot position -> the saved entry that no longer resolves; kept so that
    // saving the draft again does not lose it.
    std::map<std::int64_t, SavedDesktopDraft::Scene> unavailable;

    bool operator==(const DesktopDraft&) const = default;

    // None when the current grid or any stored grid is not valid, or a bank holds
    // more than 9 entries.
    static std::optional<DesktopDraft> fromSaved(const SavedDesktopDraft& saved);
};

} // namespace pellowmar
