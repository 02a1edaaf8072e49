#pragma once
// Keeping a window of ours at a chosen place in the stacking order of the
// desktop's top-level windows, and hearing when that order changes. The X11
// implementation and the tests' fakes sit behind this.
#include <cstdint>
#include <functional>

namespace pellowmar {

class WindowStacking {
public:
    virtual ~WindowStacking() = default;
    // Restacks `window`, a top-level window of ours that bypasses the window
    // manager, directly above the top-level window that holds `below` (its
    // frame, when the window manager framed it). Throws WindowSystemError.
    virtual void stackAbove(std::uint32_t window, std::uint32_t below) = 0;
    // `changed` runs on the main thread, once per burst, after top-level
    // windows other than `ignored` were restacked, mapped or unmapped.
    virtual void watchRestacking(std::uint32_t ignored, std::function<void()> changed) = 0;
};

} // namespace pellowmar
