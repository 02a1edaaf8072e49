#include "detection/scene-tiles.h"

#include "detection/slot-tile.h"
#include "stage/scene-assets.h"

namespace pellowmar {

QImage sceneTile(const SceneAssets& assets, std::int64_t scene, std::int64_t slot)
{
    const std::string key = SceneAssets::tileKey(scene, slot);
    if (QImage cached = assets.images().image(key); !cached.isNull())
        return cached;
    const QImage background = assets.background(scene);
    QImage tile = renderSlotTile(static_cast<int>(slot), background, slotNumberColor(background));
    assets.images().insert(tile, key, scene);
    return tile;
}

std::vector<std::pair<std::int64_t, QImage>> sceneTiles(
    const SceneAssets& assets, const std::map<std::int64_t, std::int64_t>& sceneBySlot)
{
    std::vector<std::pair<std::int64_t, QImage>> tiles;
    tiles.reserve(sceneBySlot.size());
    for (const auto& [slot, scene] : sceneBySlot)
        tiles.emplace_back(slot, sceneTile(assets, scene, slot));
    return tiles;
}

} // namespace pellowmar
