/*
 * Wraps the least-recently-used image store in one mutex so that threads can share it. Every
 * method holds lock_ for its whole body.
 */
#include "stage/scene-image-cache.h"

namespace pellowmar {

QImage SceneImageCache::image(const std::string& key)
{
    const std::lock_guard guard(lock_);
    const QImage* image = images_.find(key);
    return image ? *image : QImage();
}

void SceneImageCache::insert(const QImage& image, const std::string& key, std::int64_t scene)
{
    const std::lock_guard guard(lock_);
    images_.insert(image, key, scene);
}

QImage SceneImageCache::insertIfAbsent(const QImage& image, const std::string& key, std::int64_t scene)
{
    const std::lock_guard guard(lock_);
    // The lookup and the insert happen under one lock, so when two threads make the same key, the
    // later one gets the first copy back.
    if (const QImage* held = images_.find(key))
        return *held;
    images_.insert(image, key, scene);
    return image;
}

void SceneImageCache::keepOnlyScenes(const std::set<std::int64_t>& scenes)
{
    const std::lock_guard guard(lock_);
    images_.eraseIf([&](const std::string&, std::int64_t scene) { return !scenes.contains(scene); });
}

std::size_t SceneImageCache::bytes() const
{
    const std::lock_guard guard(lock_);
    return images_.bytes();
}

} // namespace pellowmar
