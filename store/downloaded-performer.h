#pragma once
#include "base/json-fwd.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

class SharedStore;

// One entry of "downloaded-performers.json": a performer the app has known
// from its content, with the sprite folders and scene files recorded for it.
struct DownloadedPerformer {
    std::string id;
    std::string name;
    std::string sprite;
    std::optional<std::set<std::string>> previousSprites;
    std::set<std::string> scenes;

    static DownloadedPerformer fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const DownloadedPerformer&) const = default;
};

// The downloaded list of the store's state folder; a missing file, or one that
// does not decode as a whole, is an empty list.
std::vector<DownloadedPerformer> readDownloadedPerformers(const SharedStore& store);

} // namespace pellowmar
