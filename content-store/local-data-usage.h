#pragma once
#include "content/performer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pellowmar {

// What the settings page shows of the downloaded content: the bytes of each
// performer the current directory knows, the shared bytes, and the bytes of
// retired performers the directory no longer resolves.
struct LocalDataUsage {
    struct Animation {
        Performer performer;
        std::int64_t bytes = 0;
    };
    struct Retired {
        std::string id;
        std::string name;
        std::int64_t bytes = 0;
        bool operator==(const Retired&) const = default;
    };

    std::vector<Animation> animations;
    std::int64_t otherBytes = 0;
    std::vector<Retired> retired;

    // Everything the page lists: shared, known and retired bytes together.
    std::int64_t totalBytes() const
    {
        std::int64_t total = otherBytes;
        for (const Animation& animation : animations)
            total += animation.bytes;
        for (const Retired& entry : retired)
            total += entry.bytes;
        return total;
    }
};

} // namespace pellowmar
