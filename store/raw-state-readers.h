#pragma once
#include "base/json-fwd.h"
#include "content/grid-size.h"
#include "content/performer.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// Readers that look into state files the running build may not decode fully
// (a desktop of a retired performer, an older schema, bytes kept in the
// upgrade journal) as plain JSON, and take out only the performer and the
// grid. None of them fails: unreadable or foreign bytes give no value.

// The "composition" object of a published desktop, or the top-level object of
// a bare composition. No value when the bytes are not a JSON object.
std::optional<Json> rawComposition(std::optional<std::string_view> bytes);
// The raw composition's "performer" when it is a string.
std::optional<std::string> rawPerformer(std::optional<std::string_view> bytes);
// The raw composition's "grid" when it is an object of integers only with both
// "rows" and "columns". The limits of a grid are not checked here.
std::optional<GridSize> rawGrid(std::optional<std::string_view> bytes);

// The store's answers built on them (SharedStore::shownGrid,
// performerForShownGrid, performersInUse) are documented here:
// - the shown grid is that of the publication kept by the upgrade journal's
//   recovery, else that of the state folder's "desktop.json"; only a valid
//   grid counts;
// - the performer for the shown grid is the first whose layouts hold it, else
//   the first of the list;
// - the performers in use are those named by the draft, the published and
//   pending desktops and the journal's kept bytes. When a file that could name
//   one cannot be used, the answer is every performer the app knows of
//   (downloaded list, current directory, retired ones), so that nothing still
//   in use is ever pruned.

// The ids of the performers the running build knows: the installed performer
// directory, or the built-in roster.
std::set<std::string> currentPerformerIDs();

} // namespace pellowmar
