/*
 * Holds a version's three scene lists and treats them, in order, as one pool. allScenes copies
 * every scene into a single vector; contains searches the lists front to back. The JSON
 * conversions cover only "scenes", so a decoded catalog starts with empty story and performer
 * lists, and writing drops them.
 */
#include "content/content-catalog.h"
#include "base/json.h"

#include <algorithm>

namespace pellowmar {

ContentCatalog::StoryListing ContentCatalog::StoryListing::fromJson(const Json& json)
{
    return {JsonReader(json).required<std::vector<WorldScene>>("scenes")};
}

std::vector<WorldScene> ContentCatalog::allScenes() const
{
    // Each scene is copied, so the pool stays valid after the catalog changes.
    std::vector<WorldScene> pool;
    pool.reserve(scenes.size() + storyScenes.size() + performerScenes.size());
    pool.insert(pool.end(), scenes.begin(), scenes.end());
    pool.insert(pool.end(), storyScenes.begin(), storyScenes.end());
    pool.insert(pool.end(), performerScenes.begin(), performerScenes.end());
    return pool;
}

bool ContentCatalog::contains(std::int64_t sceneID) const
{
    // A linear scan, stopping at the first list that holds the id.
    const auto hasID = [sceneID](const WorldScene& scene) { return scene.id == sceneID; };
    return std::any_of(scenes.begin(), scenes.end(), hasID) || std::any_of(storyScenes.begin(), storyScenes.end(), hasID)
        || std::any_of(performerScenes.begin(), performerScenes.end(), hasID);
}

ContentCatalog ContentCatalog::fromJson(const Json& json)
{
    ContentCatalog catalog;
    catalog.scenes = JsonReader(json).required<std::vector<WorldScene>>("scenes");
    return catalog;
}

Json ContentCatalog::toJson() const
{
    return JsonWriter().set("scenes", scenes).take();
}

} // namespace pellowmar
