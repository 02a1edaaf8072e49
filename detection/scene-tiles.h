#pragma once
// The tiles the widgets should be showing, drawn by the widgets and by the app
// itself as references for confirming scenes. Each is drawn once per scene
// and slot and kept in the scene artwork cache.
#include <QImage>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pellowmar {

class SceneAssets;

// The tile of a scene on a slot: from the cache, or drawn over the scene's
// background (blank when the scene cannot be shown) and cached.
QImage sceneTile(const SceneAssets& assets, std::int64_t scene, std::int64_t slot);

// The reference the app confirms a scene on a slot by: the signature sample of
// the scene's tile (see signatureSample), from the cache, or drawn, reduced
// and cached. A reference is only ever compared by its signature, and the
// whole tile would hold 2.25 MiB for the 16 KiB the signature reads; the app
// keeps one per widget while it plays.
QImage sceneReference(const SceneAssets& assets, std::int64_t scene, std::int64_t slot);

// One (slot, reference) per entry of slot -> scene.
std::vector<std::pair<std::int64_t, QImage>> sceneReferences(
    const SceneAssets& assets, const std::map<std::int64_t, std::int64_t>& sceneBySlot);

} // namespace pellowmar
