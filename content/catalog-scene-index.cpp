#include "content/catalog-scene-index.h"

namespace pellowmar {

CatalogSceneIndex::CatalogSceneIndex(const ContentCatalog& catalog)
{
    byID_.reserve(catalog.scenes.size() + catalog.storyScenes.size() + catalog.performerScenes.size());
    for (const auto* list : {&catalog.scenes, &catalog.storyScenes, &catalog.performerScenes}) {
        // The first of an id stays: it is the one the pool's search finds.
        for (const WorldScene& scene : *list)
            byID_.emplace(scene.id, &scene);
    }
}

const WorldScene* CatalogSceneIndex::find(std::int64_t id) const
{
    const auto found = byID_.find(id);
    return found == byID_.end() ? nullptr : found->second;
}

} // namespace pellowmar
