#pragma once
#include <string_view>

namespace pellowmar {

// A performer id: 1 to 64 characters of lower-case ASCII letters, digits and
// hyphens, not starting with a hyphen. Performer ids name folders and scene-key
// prefixes, so nothing else may pass.
bool isPerformerID(std::string_view text);

// The slug of a scene key (the part after the slash): 1 to 64 characters of
// lower-case ASCII letters, digits and hyphens, starting with a letter.
bool isSceneSlug(std::string_view text);

} // namespace pellowmar
