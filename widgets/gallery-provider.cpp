#include "widgets/gallery-provider.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog-loading.h"
#include "content/product-error.h"
#include "content-store/content-library.h"
#include "stage/scene-assets.h"
#include "store/published-desktop.h"
#include "store/shared-preferences.h"
#include "store/shared-store.h"
#include "store/widget-receipt.h"

#include <exception>

namespace pellowmar {
namespace {

std::optional<SharedStore> appGroupStore()
{
    try {
        return SharedStore::appGroup();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The catalog lists the scene and its picture file is there now; the decoded
// picture may still sit in the cache after the file went away.
bool hasImage(const SceneAssets& assets, std::int64_t scene)
{
    const WorldScene* candidate = assets.scene(scene);
    if (!candidate)
        return false;
    std::error_code error;
    return isContainedRelativePath(candidate->file)
        && std::filesystem::is_regular_file(assets.resources() / "Design" / candidate->file, error);
}

} // namespace

GalleryState::GalleryState(std::optional<SharedStore> store)
    : store_(store ? std::make_unique<const SharedStore>(std::move(*store)) : nullptr)
{
}

GalleryState::~GalleryState() = default;

GalleryState& GalleryState::shared()
{
    static GalleryState state(appGroupStore());
    return state;
}

std::shared_ptr<const SceneAssets> GalleryState::currentSceneAssets() const
{
    std::optional<LiveAssets> live = liveSceneAssets();
    return live ? std::move(live->assets) : nullptr;
}

std::optional<GalleryState::LiveAssets> GalleryState::liveSceneAssets() const
{
    if (!store_)
        return std::nullopt;
    const ContentLibrary library(*store_);
    std::optional<std::string> version = library.readPointer(ContentLibrary::currentPointerName);
    if (!version)
        return std::nullopt;
    const std::optional<std::filesystem::path> folder = library.installedVersion(*version);
    if (!folder)
        return std::nullopt;
    {
        std::lock_guard lock(cacheLock_);
        if (cachedFolder_ == folder)
            return LiveAssets {std::move(*version), cachedAssets_};
    }
    // Loaded outside the lock: two misses at once may both load, the later wins.
    // The catalog is loaded and checked exactly as the app loads it, installing
    // the version's performer directory for the scene names and swap badges; a
    // catalog the app would refuse is no content here either.
    std::shared_ptr<const SceneAssets> assets;
    try {
        assets = std::make_shared<const SceneAssets>(loadContentCatalog(*folder / ContentLibrary::catalogName, true), *folder);
    } catch (const FileError&) {
        return std::nullopt;
    } catch (const JsonError&) {
        return std::nullopt;
    } catch (const ProductError&) {
        return std::nullopt;
    }
    std::lock_guard lock(cacheLock_);
    cachedFolder_ = folder;
    cachedAssets_ = assets;
    return LiveAssets {std::move(*version), std::move(assets)};
}

UILanguage GalleryState::languagePreference() const
{
    if (!store_)
        return LanguagePreference(LanguagePreference::system).resolved();
    return store_->loadSharedPreferences().resolved();
}

GalleryEntry galleryPlaceholder(int slot, bool alwaysFullColor)
{
    return {Date::now(), slot, std::nullopt, alwaysFullColor};
}

GalleryEntry galleryEntry(const GalleryState& state, int slot, bool alwaysFullColor, const GalleryContext& context,
    GalleryRequest request)
{
    GalleryEntry entry = galleryPlaceholder(slot, alwaysFullColor);
    if (context.isPreview || !state.store())
        return entry;
    const std::optional<GalleryState::LiveAssets> live = state.liveSceneAssets();
    if (!live)
        return entry;
    const SceneAssets& assets = *live->assets;
    std::optional<LoadedPublication> loaded;
    try {
        loaded = state.store()->loadPublication();
    } catch (const std::exception&) {
        return entry;
    }
    if (!loaded)
        return entry;
    const PublishedDesktop& publication = loaded->publication;
    const std::optional<std::int64_t> scene = publication.scene(slot);
    if (!scene || !hasImage(assets, *scene))
        return entry;
    entry.scene = scene;
    if (request == GalleryRequest::timeline) {
        try {
            state.store()->writeReceipt(
                {publication.revision, slot, *scene, Date::now(), context.width, context.height, live->version});
        } catch (const std::exception&) {
            // The widget shows its scene all the same; the app notices the
            // missing receipt.
        }
    }
    return entry;
}

} // namespace pellowmar
