#pragma once
// Small content version folders written by the tests: index files, a manifest,
// scene pictures and sprite folders that the sprite loader accepts.
#include "base/json.h"
#include "content/world-scene.h"
#include "tests/support/temp-dir.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar::test {

// A document listing for performer `id` with its sprite folder "<id>-sprite",
// the clip "walk" and the given scenes.
Json documentListing(const std::string& id, std::int64_t order, const std::vector<std::int64_t>& sceneIDs,
    const std::vector<std::string>& requirements = {});

struct VersionFolder {
    TempDir dir;
    std::vector<WorldScene> scenes;
    std::optional<std::vector<WorldScene>> storyScenes;
    std::optional<std::vector<WorldScene>> performerScenes;
    std::optional<std::vector<Json>> listings; // no "performer-directory.json" without

    const std::filesystem::path& path() const { return dir.path(); }
    std::filesystem::path catalogFile() const { return dir / "catalog.json"; }

    // Writes the index files.
    void writeIndex() const;
    // Writes a picture under "Design/" for each scene (of every list) whose id is
    // given.
    void writePictures(const std::vector<std::int64_t>& ids) const;
    // Writes a sprite folder of twelve 64-pixel "walk" frames at 24 per second,
    // with a performance document for `performer` when `withDocument`.
    void writeSprite(const std::string& folder, const std::string& performer, bool withDocument = true) const;
    // Writes a valid manifest listing `paths` under `name`.
    void writeManifest(const std::vector<std::string>& paths, const std::string& name = ".manifest.json") const;
};

} // namespace pellowmar::test
