#pragma once
// The class half of WM_CLASS on the app's windows. Qt writes the application
// name there, so the app sets its name to this, and other programs of ours (the
// widget host) find the app's windows in the window list by it.
#include <string_view>

namespace pellowmar {

inline constexpr std::string_view appWindowClass = "pellowmar";

} // namespace pellowmar
