#pragma once
#include "base/json-fwd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// One scene picture of a content version.
struct WorldScene {
    // A point is a list of numbers (x, y) in unit coordinates of the picture; it is
    // kept as read so that a malformed point can be refused by the mask check.
    using Polygon = std::vector<std::vector<double>>;
    using OcclusionMasks = std::map<std::string, std::vector<Polygon>>;

    std::int64_t id = 0;
    std::string key;       // performer id, "/", slug
    std::string performer; // id of the performer the scene belongs to
    std::string name;
    std::string style;
    std::string description;
    std::string category;
    std::string file; // picture path relative to the version's "Design/" folder
    std::optional<OcclusionMasks> occlusionMasks;

    bool operator==(const WorldScene&) const = default;

    // The scene's own consistency: positive id, a key of exactly two pieces whose
    // first piece is the performer, a well-formed performer id and slug, and a
    // picture path that stays inside the "Design/" folder it is joined to.
    bool isValid() const;

    // Every named mask has at least one polygon of at least three points, and
    // every point is two finite numbers in 0...1. No masks pass.
    bool hasValidOcclusionMasks() const;

    // Reading does not check validity; that is the loader's business.
    static WorldScene fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar
