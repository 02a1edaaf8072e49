#pragma once
// The texts of a downloaded performance document held to the limits of every
// downloaded content text. Titles name the phases for a person reading a round
// and no view shows them: a title too long for a name is emptied. Every other
// text is a name that the sprite folder or the stage must match (a clip, an
// outfit, a state, a scene key, a patch, an image) or an identifier (the
// format, the performer, a capability): no real one comes near the limit, and
// a document that holds one too long is not used.
#include "performance/performance-document.h"

namespace pellowmar {

// Empties every title too long for a name. False when another text of the
// document is too long, so that the document must not be used. The log names
// each text that is not used, never the text itself.
bool boundDocumentTexts(PerformanceDocument& document);

} // namespace pellowmar
