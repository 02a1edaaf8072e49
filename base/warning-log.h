#pragma once
#include <string>
#include <string_view>

namespace pellowmar {

// A warning of the Qt-free libraries: one line on standard error, where Qt's
// own warnings go too, as "pellowmar.<area>: <message>". Lines logged from
// several threads at once stay whole.
void logWarning(std::string_view area, std::string_view message);

// What a log line may show of a text from outside: at most `maxBytes` of its
// beginning, cut between characters, with control characters shown as "?" so
// that the text cannot start a line of its own, and "…" where it was cut.
std::string logExcerpt(std::string_view text, std::size_t maxBytes = 40);

} // namespace pellowmar
