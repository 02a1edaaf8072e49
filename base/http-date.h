#pragma once
#include "base/date.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// Reads an HTTP date in the form servers send in "Date" ("Sun, 06 Nov 1994
// 08:49:37 GMT"): weekday and month names in English (either case), the zone
// "GMT", "UTC" or a numeric offset ("+0100"). Anything else, including a day
// that its month does not have, is no value. Our own reader, because Qt's
// RFC 2822 reader refuses the "GMT" every server sends.
std::optional<Date> parseHttpDate(std::string_view text);

// The same form, always in GMT, whole seconds (rounded down).
std::string formatHttpDate(Date date);

} // namespace pellowmar
