#pragma once
// The scenes of a scene listing ("catalog.json", "stories.json",
// "performer-scenes.json": an object whose "scenes" is an array of scene
// records), read into their records as the text streams. A listing at its
// limit costs its records, never the value of its whole text: a catalog of
// tens of thousands of scenes, one whose scene holds one text of megabytes,
// or one that holds a large member no reader looks at.
#include "content/world-scene.h"

#include <string_view>
#include <vector>

namespace pellowmar {

// The listing's scenes, in order: the same records, and for a text they do
// not read from the same JsonError, as ContentCatalog::StoryListing::fromJson
// of parseJson's value gives (JsonLimitError for a text beyond the limits of
// base/json.h). Throws CancelledError inside a cancelled job.
std::vector<WorldScene> readSceneListing(std::string_view text);

} // namespace pellowmar
