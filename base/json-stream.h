#pragma once
// Reads the records of one array member of a JSON text's top object as the
// text streams, without its whole value: each element of the array is built
// alone, handed over and dropped before the next, and every other member of
// the top object is read past without being built. A downloaded index file
// of tens of megabytes is read into its records for little more than the
// records themselves, however many there are and whatever else the file
// holds beside them.
//
// The text is held to the nesting limit of base/json.h everywhere, the parts
// read past too, and each element to what a whole parse may take, less what
// reading the text holds beside it (json-shape.h). The answer is the one
// reading the member with JsonReader::required<std::vector<T>> from
// parseJson's value would give: the same elements, and the same error for
// the same text.
#include "base/json.h"

#include <functional>
#include <string_view>

namespace pellowmar {

// Reads the elements of the array `member` of the top object of `text`,
// handing each, in order, to `element`. When the text gives `member` more
// than once, the last one stands, as in parseJson's value: `restart` is
// called as each begins, and what came before it is to be dropped.
//
// Throws, once the whole text is read: JsonError for a malformed text,
// JsonLimitError for one beyond the limits of base/json.h, JsonError "expected
// an object" when the top value is no object, "missing required member" or
// "expected an array" at `member`, and the first JsonError `element` throws,
// its path after "member[i]" (no element after it is handed over). A
// cancelled work throws CancelledError at once; so does any other exception
// `element` throws.
void streamArrayMember(std::string_view text, std::string_view member, const std::function<void()>& restart,
    const std::function<void(const Json& element)>& element);

} // namespace pellowmar
