#pragma once
// Names that begin with a definite article (« Le cavalier de Hel », «El jinete
// de Hel») read wrong when a template puts them straight after a word:
// « de Le cavalier », "de El jinete". French and Spanish join the article with
// the preposition before it (du, des, au, aux; del, al), write it in lower
// case inside a sentence, and French elides "de" before a vowel (d’Inkball).
// German would have to decline the article by the name's gender, so German
// templates never put a name there (see text/GLOSSARY.md).
#include "text/ui-language.h"

#include <string>
#include <string_view>

namespace pellowmar {

// Appends `name` to `sentence`, the text composed so far, joining a leading
// article with the word before it as `language` does. A name at the start of
// the text, after punctuation or inside quotation marks, and any name in the
// other languages, is appended unchanged.
void appendComposedName(std::string& sentence, std::string_view name, UILanguage language);

} // namespace pellowmar
