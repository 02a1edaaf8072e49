#pragma once
// Downloaded texts held to the limits of their kind where they enter: what is
// too long for any real name, summary, description or message is not used, the
// built-in text or the source text shows in its place, and the log says what
// was dropped (never the text itself).
#include "content/performer-directory-file.h"
#include "content/world-scene.h"
#include "text/content-text-limits.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// The log line of a downloaded text that does not fit `kind` (the one rule,
// `fitsContentText`): `what` of `file` is not used, with the text's size and
// the limit, never the text itself.
void logUnusedContentText(std::string_view file, std::string_view what, std::string_view text, ContentTextKind kind);

// `what` as a log line names a thing by a downloaded identifier: `label` and
// the identifier's beginning in quotes, as in: performer "inkball".
std::string namedInLog(std::string_view label, std::string_view identifier);

// What the locate error page says when a performer's own refusal was not used.
inline constexpr std::string_view unnamedGeometryRefusal = "出演不支持这个排列";

// The listing with every text too long for its kind replaced: the name by the
// built-in performer's name of the same id, else the id; the summary by the
// built-in performer's summary, else nothing; a search alias is left out; the
// geometry's refusal by a refusal that names no arrangement
// (`unnamedGeometryRefusal`).
PerformerListing withTextsBounded(PerformerListing listing);

// The same for the scenes of one catalog file (`file` names it in the log): a
// name too long becomes the scene's slug; a style, description or category
// too long becomes empty.
void boundSceneTexts(std::vector<WorldScene>& scenes, std::string_view file);

// Whether a copy row of the performer directory is used: its source text, and
// each of its texts in a language the system knows, fit `kind`, the kind of
// text the source is. A row that does not is dropped whole, so that the
// built-in row of the source, or else the source text, shows.
bool copyRowFits(std::string_view source, const std::map<std::string, std::string>& texts, ContentTextKind kind);

} // namespace pellowmar
