#pragma once
// The measured disk use of downloaded content, as the settings page shows it.
#include "content/performer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pellowmar {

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

    // Other bytes plus the bytes of every animation and every retired entry.
    std::int64_t totalBytes() const;
};

} // namespace pellowmar
