#pragma once
// The window server of an X11 session, reached through xcb.
#include "platform/window-system.h"

#include <memory>
#include <string>

namespace pellowmar {

// Connects to the named display (empty: $DISPLAY). Throws WindowSystemError
// when there is no X server to talk to.
std::unique_ptr<WindowSystem> openX11WindowSystem(const std::string& displayName = {});

} // namespace pellowmar
