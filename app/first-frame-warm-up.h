#pragma once
// Work that the main window's first frame needs and that does not need the
// GUI thread, started on a pool thread at launch so that it is done, or under
// way, when the views ask for it.
#include "text/ui-language.h"

namespace pellowmar {

// Builds the interface text tables, and fills the font database with the
// fonts and fallbacks of the interface font in `language`. Returns at once.
// Call once the application object exists.
void warmUpForFirstFrame(UILanguage language);

} // namespace pellowmar
