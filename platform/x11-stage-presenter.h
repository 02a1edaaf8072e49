#pragma once
// The stage window's pictures put on screen through the X server's shared
// memory, on a connection of our own: a changed area is copied into one of two
// shared buffers and handed over with a request that never waits for an
// answer. Qt's backing store waits for a round trip to the server after each
// flush, which cost the app more than painting the frames.
//
// The same connection makes the window see-through. Where a compositing
// manager runs, it blends the window's alpha over the desktop. Without one the
// X server shows the window's pixels as they are, transparent ones black, so
// the window is cut to what the pictures paint (the Shape extension's bounding
// region, brought up to date with each changed area before its pixels) and
// shows those pixels opaque. The manager's selection is watched, so the window
// switches between the two as managers start and stop.
#include "stage/stage-window-presenter.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pellowmar {

// A presenter for `window`, a window of this process on the named X display
// (empty: $DISPLAY), or none where there is no such route: the application
// does not run on X11, or the server's pixels are laid out otherwise than the
// pictures'. Where the server shares no memory with this process (a remote
// display), the pixels travel in the requests themselves.
std::unique_ptr<StageWindowPresenter> openX11StagePresenter(std::uintptr_t window, const std::string& displayName = {});

// The same for tests of a route that fails in use: from its `refusedFrom`-th
// picture on (counted from 1), each picture goes with a request the X server
// refuses, as it refuses a put to a window gone, and the presenter gives up
// as it does then.
std::unique_ptr<StageWindowPresenter> openRefusedX11StagePresenter(
    std::uintptr_t window, int refusedFrom, const std::string& displayName = {});

} // namespace pellowmar
