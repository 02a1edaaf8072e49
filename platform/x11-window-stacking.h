#pragma once
// The stacking order of an X11 session, reached through a connection of its
// own whose events are read on the main thread.
#include "platform/window-stacking.h"

#include <memory>
#include <string>

namespace pellowmar {

// Connects to the named display (empty: $DISPLAY). Throws WindowSystemError
// when there is no X server to talk to. Needs a running Qt event loop for
// `watchRestacking`.
std::unique_ptr<WindowStacking> openX11WindowStacking(const std::string& displayName = {});

} // namespace pellowmar
