#pragma once
// The names of the demo scenes. Each scene picture is drawn from its place
// among its performer's scenes (a city, hills, bands of light, pines or a room,
// by day or by night), so the name says what the picture shows, and a
// performer's scenes never share a name. The names are rows of the performer
// directory's own text table, in the eight interface languages.
#include "base/json.h"

#include <cstddef>
#include <string>

namespace pellowmar::demo {

// The Simplified Chinese source name of the scene at `index` among its
// performer's scenes (0 to 8).
const std::string& demoSceneName(std::size_t index);

// The directory's text rows for every name: source text -> language code ->
// text, as the performer directory file's "copy" member holds them.
Json demoSceneNameRows();

} // namespace pellowmar::demo
