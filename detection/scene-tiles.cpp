/*
 * Produces slot tiles for scenes by drawing the settled slot tile over a scene's background, with
 * the number colour chosen from that same background. Results are kept in the assets' image cache
 * under keys built from scene and slot. Full tiles and their signature-sized references use
 * distinct keys, so both can sit in the cache. uncachedSceneTile bypasses both the cache and the
 * cached background.
 */
#include "detection/scene-tiles.h"

#include "detection/slot-tile.h"
#include "detection/tile-luminance.h"
#include "stage/scene-assets.h"

namespace pellowmar {
namespace {

QImage tileOver(std::int64_t slot, const QImage& background)
{
    // The number colour is measured from the background the tile is drawn over, so a dark number
    // area gets light digits.
    return renderSlotTile(static_cast<int>(slot), background, slotNumberColor(background));
}

} // namespace

QImage sceneTile(const SceneAssets& assets, std::int64_t scene, std::int64_t slot)
{
    const std::string key = SceneAssets::tileKey(scene, slot);
    if (QImage cached = assets.images().image(key); !cached.isNull())
        return cached;
    QImage tile = tileOver(slot, assets.background(scene));
    // Later calls for the same scene and slot return this image without repeating the whole
    // contrast loop of renderSlotTile.
    assets.images().insert(tile, key, scene);
    return tile;
}

QImage uncachedSceneTile(const SceneAssets& assets, std::int64_t scene, std::int64_t slot)
{
    return tileOver(slot, assets.uncachedBackground(scene));
}

QImage sceneReference(const SceneAssets& assets, std::int64_t scene, std::int64_t slot)
{
    // The prefix keeps the reduced reference apart from the full tile of the same scene and slot.
    const std::string key = "reference:" + SceneAssets::tileKey(scene, slot);
    if (QImage cached = assets.images().image(key); !cached.isNull())
        return cached;
    // The full tile is drawn only to be reduced and is not cached here.
    QImage reference = signatureSample(tileOver(slot, assets.background(scene)));
    assets.images().insert(reference, key, scene);
    return reference;
}

std::vector<std::pair<std::int64_t, QImage>> sceneReferences(
    const SceneAssets& assets, const std::map<std::int64_t, std::int64_t>& sceneBySlot)
{
    std::vector<std::pair<std::int64_t, QImage>> references;
    references.reserve(sceneBySlot.size());
    // Iterating the map yields the pairs in ascending slot order.
    for (const auto& [slot, scene] : sceneBySlot)
        references.emplace_back(slot, sceneReference(assets, scene, slot));
    return references;
}

} // namespace pellowmar
