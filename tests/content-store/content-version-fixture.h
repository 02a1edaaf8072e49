#pragma once
// Content versions for the sync tests: the files of a version of document
// performers, each with one scene, a sprite folder that loads and a portrait
// that decodes, as a map of path to bytes ready to publish.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pellowmar {
class SharedStore;
}

namespace pellowmar::test {

struct VersionSpec {
    // Performer ids in directory order; performer i has scene id i + 1.
    std::vector<std::string> performers {"alpha", "beta"};
    // Changes the scene pictures' bytes, so that a new version differs.
    std::string pictureVariant = "1";
    // Leaves out "catalog.json".
    bool withoutCatalog = false;
};

std::map<std::string, std::string> versionFiles(const VersionSpec& spec = {});

// Publishes a 3 x 3 desktop of `performer` showing `scene` in every cell; the
// installed directory must know the performer.
void publishDesktop(const SharedStore& store, const std::string& performer, std::int64_t scene);
// Writes an upgrade journal that keeps a 3 x 3 desktop of a removed performer
// for recovery.
void keepDesktopAcrossUpgrade(const SharedStore& store);

} // namespace pellowmar::test
