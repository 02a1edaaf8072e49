/*
 * Loads a version's catalog and builds its cast from the installed performer directory. castOf
 * walks the listed performers and keeps one only if it is among the requested ids, its scene
 * pictures exist (picturesPresent), its sprite loads (loadedHero), and its runtime accepts both
 * sprite and catalog. The loadCast overloads differ only in where the catalog comes from:
 * catalog.json read afresh, or the index's shared catalog after installDirectory.
 */
#include "stage/cast-loading.h"

#include "base/file.h"
#include "base/json.h"
#include "content/catalog-scene-index.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/version-index.h"
#include "performance/performer-runtime.h"
#include "stage/sprite-hero-loader.h"
#include "stage/sprite-load-error.h"
#include "stage/sprite-png-decoder.h"

#include <algorithm>

namespace pellowmar {
namespace {

// Every scene of the performer is in the pool and its picture is on disk.
bool picturesPresent(const Performer& performer, const CatalogSceneIndex& pool, const std::filesystem::path& folder)
{
    // Every id is resolved before any file is checked, so an unknown scene id returns false
    // without touching the disk.
    std::vector<const WorldScene*> scenes;
    for (std::int64_t id : performer.sceneIDs) {
        const WorldScene* found = pool.find(id);
        if (!found)
            return false;
        scenes.push_back(found);
    }
    return std::all_of(scenes.begin(), scenes.end(), [&folder](const WorldScene* scene) {
        std::error_code error;
        // The error_code overload turns a filesystem failure into "not present" instead of
        // throwing.
        return std::filesystem::exists(folder / "Design" / scene->file, error);
    });
}

// Only these four error kinds become null; any other exception leaves castOf and the whole load.
std::shared_ptr<const SpriteHero> loadedHero(const Performer& performer, const std::filesystem::path& folder)
{
    try {
        return loadSpriteHero(folder / performer.sprite / "manifest.json", performer.clips);
    } catch (const SpriteLoadError&) {
    } catch (const SpritePNGError&) {
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    // Null makes castOf skip this performer.
    return nullptr;
}

// The performers of the installed directory (only those of `performerIDs`
// when given) with their sprites, for `catalog`, the catalog of the version
// in `versionFolder`.
Cast castOf(const ContentCatalog& catalog, const std::filesystem::path& versionFolder,
    const std::optional<std::set<std::string>>& performerIDs)
{
    Cast cast;
    const CatalogSceneIndex pool(catalog);
    // Held for the loop: a directory installed meanwhile replaces the list.
    const auto listed = PerformerDirectory::performers();
    for (const Performer& performer : *listed) {
        // With no set every performer is a candidate; an empty set admits none, so the load ends
        // in invalidContent.
        if (performerIDs && !performerIDs->contains(performer.id))
            continue;
        if (!picturesPresent(performer, pool, versionFolder))
            continue;
        std::shared_ptr<const SpriteHero> hero = loadedHero(performer, versionFolder);
        if (!hero)
            continue;
        const std::optional<PerformerRuntime> runtime = performerDirectoryRuntime(performer.id);
        if (!runtime || !runtime->supportsSprite(*hero) || !runtime->supportsCatalog(catalog))
            continue;
        cast.emplace_back(performer, std::move(hero));
    }
    if (cast.empty())
        throw ProductError::invalidContent();
    return cast;
}

} // namespace

LoadedCast loadCast(const std::filesystem::path& versionFolder, const std::optional<std::set<std::string>>& performerIDs)
{
    LoadedCast loaded;
    // The catalog is loaded before castOf, which checks performers against it.
    loaded.catalog = std::make_shared<const ContentCatalog>(loadContentCatalog(versionFolder / "catalog.json", true));
    loaded.cast = castOf(*loaded.catalog, versionFolder, performerIDs);
    return loaded;
}

LoadedCast loadCast(const VersionIndex& index, const std::optional<std::set<std::string>>& performerIDs)
{
    LoadedCast loaded;
    loaded.cast = loadCastOnly(index, performerIDs);
    // The cast is loaded first; if it throws, the catalog is never taken.
    loaded.catalog = index.sharedCatalog();
    return loaded;
}

Cast loadCastOnly(const VersionIndex& index, const std::optional<std::set<std::string>>& performerIDs)
{
    // Must precede castOf, which lists performers from the installed directory.
    index.installDirectory();
    return castOf(index.catalog(), index.folder(), performerIDs);
}

} // namespace pellowmar
