#pragma once
#include "content/grid-size.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pellowmar {

// The composition as the stage sees it. Cell i shows scenes[i]; i is also the
// slot number's index into StageGeometry::rects.
struct StageCast {
    std::string performer;
    GridSize grid;
    std::vector<std::int64_t> scenes;
    // The scene key of each cell, same order; empty for an id without a key.
    std::vector<std::string> sceneKeys;

    bool operator==(const StageCast&) const = default;
};

} // namespace pellowmar
