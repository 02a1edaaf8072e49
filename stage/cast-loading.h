#pragma once
// Loading the cast of a content version: its catalog (installing the version's
// performer directory) and every eligible performer with its sprites. It sits
// with the sprite loader because the content model below cannot load sprites.
#include "content/content-catalog.h"
#include "content/performer.h"
#include "performance/sprite-hero.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pellowmar {

class VersionIndex;

using Cast = std::vector<std::pair<Performer, std::shared_ptr<const SpriteHero>>>;

struct LoadedCast {
    // Shared with the reading it came from: a downloaded catalog may list
    // tens of thousands of scenes.
    std::shared_ptr<const ContentCatalog> catalog;
    Cast cast;
};

// Loads "catalog.json" of `versionFolder` and installs the version's performer
// directory, then every performer of that directory (only those in
// `performerIDs` when given) whose scene pictures exist, whose sprite folder
// loads and whose runtime accepts the sprites and the catalog, in list order.
// A performer that fails is left out silently. Throws what the catalog loading
// throws, and ProductError::invalidContent when no performer is left. Runs on
// the calling thread; safe off the main thread.
LoadedCast loadCast(const std::filesystem::path& versionFolder,
    const std::optional<std::set<std::string>>& performerIDs = std::nullopt);

// The same from the version's index files read before: installs their
// performer directory, then loads the sprites as above.
LoadedCast loadCast(const VersionIndex& index, const std::optional<std::set<std::string>>& performerIDs);
// The cast alone, for a check that keeps nothing of it but whether it loads:
// the catalog, which may be large, is not copied.
Cast loadCastOnly(const VersionIndex& index, const std::optional<std::set<std::string>>& performerIDs);

} // namespace pellowmar
