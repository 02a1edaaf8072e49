#pragma once
// What a widget host needs to offer the editor of a placed widget without
// running the extension: which configuration intent each kind uses, and each
// intent's parameters with their types, defaults, choices and titles in every
// interface language. The build writes it into the plug-in's metadata.
#include "base/json-fwd.h"

namespace pellowmar {

// {"kinds": {kind: intent name}, "intents": {intent name: {"title": texts,
// "parameters": [{"name", "type" ("boolean" or "enumeration"), "default",
// "title": texts, "cases": [{"value", "title": texts}] (enumerations only)}]}}},
// where texts map each language code to the text.
Json configurationIntentsMetadata();

} // namespace pellowmar
