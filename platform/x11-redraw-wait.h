#pragma once
// Without a compositor the screen holds only what each window last drew where
// it is visible: a window that was just uncovered (the stage taken down over
// the widgets) shows its background, or what covered it, until its program
// draws it again. This asks the programs of the given windows to draw them
// and waits until they have drawn every visible pixel of them, so that a
// screenshot taken next shows the windows as they draw themselves. What
// uncovered them must have been handled by the X server before.
#include "base/async-cancellation.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pellowmar {

// Returns once every window was drawn again in full, or after `timeout` (a
// program that hangs, a window still partly covered), or soon after
// `cancellation`. Windows that are gone are skipped; without the DAMAGE
// extension it returns at once. Uses a connection of its own to `displayName`
// (empty: $DISPLAY). Throws WindowSystemError when the X server cannot be
// reached.
void waitForRedraw(const std::string& displayName, const std::vector<std::uint32_t>& windows,
    std::chrono::milliseconds timeout, const CancellationToken& cancellation = {});

} // namespace pellowmar
