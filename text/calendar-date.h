#pragma once
#include "text/ui-language.h"

#include <string>
#include <string_view>

namespace pellowmar {

// The calendar date of an instant, without its time, in the medium date style
// of the interface language ("Nov 14, 2023", "2023年11月14日"), on the calendar of
// the time zone `timeZone` (an IANA or "GMT+hh:mm" identifier), or of the
// user's own zone when it is empty.
std::string calendarDateText(double unixSeconds, UILanguage language, std::string_view timeZone = {});

} // namespace pellowmar
