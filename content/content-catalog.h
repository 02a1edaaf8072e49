#pragma once
#include "base/json-fwd.h"
#include "content/world-scene.h"

#include <cstdint>
#include <vector>

namespace pellowmar {

// The scenes of one content version. The three lists, one after the other, form
// the scene pool; every lookup by id searches the pool from the front.
struct ContentCatalog {
    std::vector<WorldScene> scenes;          // "catalog.json"
    std::vector<WorldScene> storyScenes;     // optional "stories.json"
    std::vector<WorldScene> performerScenes; // optional "performer-scenes.json"

    // The shape of "stories.json" and "performer-scenes.json"; only ever read.
    struct StoryListing {
        std::vector<WorldScene> scenes;
        static StoryListing fromJson(const Json& json);
    };

    bool operator==(const ContentCatalog&) const = default;

    // scenes, then storyScenes, then performerScenes.
    std::vector<WorldScene> allScenes() const;

    // True when a scene with this id is in any of the three lists.
    bool contains(std::int64_t sceneID) const;

    // "catalog.json": only "scenes" is read and written; the other lists come from
    // their own files.
    static ContentCatalog fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar
