#pragma once
// The one way into the scene pictures of the current content: a scene id
// becomes a background of bounded size, prepared once and kept in the byte-
// limited image cache. Shared by the app and the widget extension, so it knows
// nothing of windows.
#include "content/catalog-scene-index.h"
#include "content/content-catalog.h"
#include "stage/scene-image-cache.h"

#include <QColor>
#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace pellowmar {

class SceneAssets {
public:
    // Backgrounds are thumbnails: the longer side at most this many pixels.
    static constexpr int thumbnailMaxPixelSize = 768;

    SceneAssets(ContentCatalog catalog, std::filesystem::path resources)
        : SceneAssets(std::make_shared<const ContentCatalog>(std::move(catalog)), std::move(resources))
    {
    }
    // Shares a catalog that others keep as well: a downloaded one may list
    // tens of thousands of scenes.
    SceneAssets(std::shared_ptr<const ContentCatalog> catalog, std::filesystem::path resources)
        : catalog_(std::move(catalog))
        , scenes_(*catalog_)
        , resources_(std::move(resources))
    {
    }
    SceneAssets(const SceneAssets&) = delete;
    SceneAssets& operator=(const SceneAssets&) = delete;

    const ContentCatalog& catalog() const { return *catalog_; }
    // The catalog's scene with this id (the pool's first), or null.
    const WorldScene* scene(std::int64_t id) const { return scenes_.find(id); }
    // The content resources folder; scene pictures lie in its "Design" folder.
    const std::filesystem::path& resources() const { return resources_; }
    SceneImageCache& images() const { return images_; }

    // The scene's background, or a null image when the catalog does not list
    // the scene or its picture cannot be read. Safe from any thread; a thread
    // that asks for a scene another thread is making waits for that one
    // instead of making a second copy.
    QImage background(std::int64_t scene) const;
    // The same picture made afresh and not kept: for a caller that draws it
    // once into something smaller and keeps only that.
    QImage uncachedBackground(std::int64_t scene) const;

    static std::string backgroundKey(std::int64_t scene);
    static std::string tileKey(std::int64_t scene, std::int64_t slot);

    // A picture scaled down so that its longer side is at most
    // thumbnailMaxPixelSize; smaller pictures keep their size. A null image
    // for a damaged picture: one that cannot be read, declares more pixels
    // than a scene picture's budget or does not decode.
    static QImage thumbnail(const std::filesystem::path& picture);

    // The scene's picture file, or none when the catalog does not list the
    // scene or its file name would lead out of the "Design" folder.
    std::optional<std::filesystem::path> pictureFile(std::int64_t scene) const;

private:
    const std::shared_ptr<const ContentCatalog> catalog_;
    const CatalogSceneIndex scenes_;
    const std::filesystem::path resources_;
    mutable SceneImageCache images_;
    // The scenes whose backgrounds are being made. Taken before the cache's
    // lock, never while holding it.
    mutable std::mutex makingLock_;
    mutable std::condition_variable made_;
    mutable std::set<std::int64_t> making_;
};

// The widgets' container colour, composited under every tile and background
// that is drawn or measured: sRGB (0.95, 0.93, 0.96), opaque.
const QColor& widgetContainerColor();

} // namespace pellowmar
