#include "stage/scene-assets.h"

#include "base/file.h"
#include "content/content-picture.h"

namespace pellowmar {

std::string SceneAssets::backgroundKey(std::int64_t scene)
{
    return "background:" + std::to_string(scene);
}

std::string SceneAssets::tileKey(std::int64_t scene, std::int64_t slot)
{
    return "tile:" + std::to_string(scene) + ":" + std::to_string(slot);
}

QImage SceneAssets::thumbnail(const std::filesystem::path& picture)
{
    return readPictureThumbnail(picture, ContentPictureKind::scenePicture, thumbnailMaxPixelSize);
}

std::optional<std::filesystem::path> SceneAssets::pictureFile(std::int64_t scene) const
{
    const WorldScene* found = scenes_.find(scene);
    // The file name comes from downloaded content: one that would lead out of
    // the "Design" folder is treated as a missing picture.
    if (!found || !isContainedRelativePath(found->file))
        return std::nullopt;
    return resources_ / "Design" / found->file;
}

QImage SceneAssets::uncachedBackground(std::int64_t scene) const
{
    const std::optional<std::filesystem::path> file = pictureFile(scene);
    return file ? thumbnail(*file) : QImage();
}

QImage SceneAssets::background(std::int64_t scene) const
{
    const std::string key = backgroundKey(scene);
    if (QImage cached = images_.image(key); !cached.isNull())
        return cached;
    const std::optional<std::filesystem::path> file = pictureFile(scene);
    if (!file)
        return {};
    // The image is made without holding any lock. The start decodes the home
    // page's pictures ahead on a pool thread while the views ask for them: a
    // view that asks for a picture being made waits for it, so that the
    // picture is decoded once and the views and the cache share one copy.
    {
        std::unique_lock lock(makingLock_);
        made_.wait(lock, [&] { return !making_.contains(scene); });
        if (QImage cached = images_.image(key); !cached.isNull())
            return cached;
        making_.insert(scene);
    }
    struct Made {
        const SceneAssets& assets;
        std::int64_t scene;
        ~Made()
        {
            {
                const std::lock_guard lock(assets.makingLock_);
                assets.making_.erase(scene);
            }
            assets.made_.notify_all();
        }
    } made {*this, scene};
    // Kept before the waiting threads are woken, so that they find it.
    const QImage image = thumbnail(*file);
    if (image.isNull())
        return {};
    return images_.insertIfAbsent(image, key, scene);
}

const QColor& widgetContainerColor()
{
    static const QColor colour = QColor::fromRgbF(0.95f, 0.93f, 0.96f, 1.0f);
    return colour;
}

} // namespace pellowmar
