#pragma once
#include "content/desktop-draft.h"
#include "content/saved-desktop-draft.h"

#include <optional>

namespace pellowmar {

// The file form of the draft being edited: every filled slot by its id and the
// key the id has now (no key when the scene maps do not know it), and every
// empty slot that holds an entry the content could not resolve keeps that entry.
SavedDesktopDraft savedDesktopDraft(const DesktopDraft& draft);

} // namespace pellowmar
