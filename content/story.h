#pragma once
#include "content/grid-size.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// The fixed arrangement of a story performer.
struct Story {
    // The badge of one scene of a story with swaps.
    enum class ShuffleRole { pair, fixed };

    std::string id;
    GridSize grid;
    std::vector<std::int64_t> scenes; // one per cell of `grid`, in story order
    // Positions in `scenes` whose scenes the user may exchange. Entries that do not
    // hold exactly two positions take no part in alignment.
    std::vector<std::vector<std::int64_t>> pairs;

    bool operator==(const Story&) const = default;

    // True when every position named by `pairs` lies inside `scenes`. Stories from
    // downloaded content are refused unless this holds, because alignment indexes
    // the scene lists with these positions.
    bool pairsAreInside() const;

    // Starts from `base` and, pair by pair, takes the two scenes from `preferred`
    // when they are the same two as in `base` (in either order), else from
    // `alternate` on the same condition, else from `base`. Lists of another length
    // than `base` are never taken from.
    std::vector<std::int64_t> alignedScenes(const std::vector<std::int64_t>& base,
        const std::vector<std::int64_t>& preferred, const std::vector<std::int64_t>& alternate) const;

    // The role of a scene in this story: none when the story has no swaps or
    // does not hold the scene.
    std::optional<ShuffleRole> roleOf(std::int64_t scene) const;

    // The role of a scene in the first story of the current performer list that has
    // swaps and holds the scene; none when no such story holds it.
    static std::optional<ShuffleRole> shuffleRole(std::int64_t scene);
};

} // namespace pellowmar
