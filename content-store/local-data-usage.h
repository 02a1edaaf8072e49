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
    // A performer the app knows that has downloaded files.
    struct Animation {
        Performer performer;
        std::int64_t bytes = 0;
        bool operator==(const Animation& other) const { return performer.id == other.performer.id && bytes == other.bytes; }
    };
    // A performer id with downloaded files that the app no longer knows.
    struct Retired {
        std::string id;
        std::string name;
        std::int64_t bytes = 0;
        bool operator==(const Retired&) const = default;
    };

    std::vector<Animation> animations; // largest first, then by id
    std::int64_t otherBytes = 0; // files that belong to no performer
    std::vector<Retired> retired; // by id

    bool operator==(const LocalDataUsage&) const = default;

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
