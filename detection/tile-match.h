#pragma once
#include "base/geometry.h"

#include <cstdint>
#include <optional>

namespace pellowmar {

// One widget window as detection found it: the slot read from its code strip
// and where its tile lies on screen.
struct TileMatch {
    int style = 0; // the 0-based slot read from the strip
    // Global screen points, origin at the top-left of the main display, y down:
    // the window's frame inset on all sides by `contentInset`.
    Rect frame;
    // The agreement with the reference tile (at least the confirmation
    // threshold), or 1 when read without references.
    double score = 1;
    std::uint32_t windowID = 0;
    double contentInset = 0; // points: 0, 4, 8, 12 or 16
    std::optional<std::int32_t> ownerPID;

    bool operator==(const TileMatch&) const = default;
};

} // namespace pellowmar
