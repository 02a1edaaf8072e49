#pragma once
// A catalog's scenes by id, for the work that looks up many of them: a
// downloaded catalog may list tens of thousands of scenes, and a search
// from the front of the pool for each would take minutes.
#include "content/content-catalog.h"

#include <cstdint>
#include <unordered_map>

namespace pellowmar {

class CatalogSceneIndex {
public:
    // Points into `catalog`, which outlives the index unchanged.
    explicit CatalogSceneIndex(const ContentCatalog& catalog);

    // The scene with this id that a search of the pool from the front finds
    // first; null without one.
    const WorldScene* find(std::int64_t id) const;

private:
    std::unordered_map<std::int64_t, const WorldScene*> byID_;
};

} // namespace pellowmar
