#pragma once
// The stage window's pictures put on screen through the X server's shared
// memory, on a connection of our own: a changed area is copied into one of two
// shared buffers and handed over with a request that never waits for an
// answer. Qt's backing store waits for a round trip to the server after each
// flush, which cost the app more than painting the frames.
#include "stage/stage-window-presenter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pellowmar {

// A presenter for `window`, a window of this process on the named X display
// (empty: $DISPLAY), or none where there is no such route: the application
// does not run on X11, the server lacks shared memory or shares none with this
// process (a remote display), or its pixels are laid out otherwise than the
// pictures'.
std::unique_ptr<StageWindowPresenter> openX11StagePresenter(std::uintptr_t window, const std::string& displayName = {});

} // namespace pellowmar
