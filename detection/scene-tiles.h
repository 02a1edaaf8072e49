#pragma once
// The tiles the widgets should be showing, drawn by the widgets and by the app
// itself as references for confirming scenes. The app draws each once per
// scene and slot and keeps it in the scene artwork cache; a widget draws its
// tile afresh and keeps only the picture at its own size.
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

// The same tile drawn afresh from a background decoded for it alone: neither
// is kept, so nothing stays behind once the caller drops the tile.
QImage uncachedSceneTile(const SceneAssets& assets, std::int64_t scene, std::int64_t slot);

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
