#pragma once
// The app finds and covers its widgets through the X11 window server; under
// any other session it cannot work, and says so before it opens anything.
#include <functional>
#include <optional>
#include <string>

namespace pellowmar {

// Reads one environment variable; none when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char*)>;

// Whether the session is one the app can run in: an X11 display is set, and
// the session is not a Wayland one (where an X11 client sees only the windows
// of other X11 clients, never the desktop).
bool isX11Session(const EnvironmentReader& environment);

// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

// The refusal shown when the session is not X11, in the current interface
// language.
std::string nonX11SessionMessage();

} // namespace pellowmar
