#pragma once
#include "base/json-fwd.h"
#include "content/content-catalog.h"
#include "content/grid-size.h"
#include "content/performer.h"
#include "content/saved-desktop-draft.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// What the desktop shows: one performer, one grid and one scene per cell.
struct DesktopComposition {
    std::string performer;
    GridSize grid;
    std::vector<std::int64_t> scenes; // numeric scene ids, row order

    bool operator==(const DesktopComposition&) const = default;

    // The JSON form names scenes by key ("sceneKeys"). Reading throws JsonError
    // for a wrong shape and ProductError::invalidComposition for a key that is
    // unknown or belongs to another performer; writing throws invalidComposition
    // for an id without a key.
    static DesktopComposition fromJson(const Json& json);
    Json toJson() const;

    // The performer is known, the grid valid and allowed for it, one scene per
    // cell, and the scenes are the performer's: the story order with any of its
    // swap pairs exchanged, or (without a story) any of its scene ids.
    bool isValid() const;

    // Valid, the performer among `performers` and every scene in the catalog.
    bool isPlayable(const std::set<std::string>& performers, const ContentCatalog& catalog) const;

    // The arrangement a performer starts with.
    static DesktopComposition opening(const Performer& performer);

    // Reads a stored pending composition or published desktop leniently into a
    // saved draft, so that a draft can be rebuilt when the draft file is gone.
    // Any shape it does not recognise gives none.
    static std::optional<SavedDesktopDraft> legacy(std::string_view bytes);
};

} // namespace pellowmar
