#pragma once
// Whether a compositing manager draws the X11 desktop: the one that does owns
// the screen's manager selection. Where none does, the X server shows a
// window's pixels as they are, alpha ignored.
#include <string>

namespace pellowmar {

// The name of the selection a compositing manager of screen `screenNumber`
// owns.
std::string compositingManagerSelection(int screenNumber);

// Asks the named X display (empty: $DISPLAY) once, on a connection of its
// own. Throws WindowSystemError where there is no X server to ask.
bool x11CompositingManagerRuns(const std::string& displayName = {});

} // namespace pellowmar
