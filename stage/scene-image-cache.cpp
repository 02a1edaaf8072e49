#include "stage/scene-image-cache.h"

namespace pellowmar {

std::size_t SceneImageCache::cost(const QImage& image)
{
    return static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(image.height());
}

QImage SceneImageCache::image(const std::string& key)
{
    const std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return {};
    order_.splice(order_.end(), order_, it->second.position);
    return it->second.image;
}

void SceneImageCache::eraseLocked(std::unordered_map<std::string, Entry>::iterator it)
{
    bytes_ -= it->second.cost;
    order_.erase(it->second.position);
    entries_.erase(it);
}

void SceneImageCache::insert(const QImage& image, const std::string& key, std::int64_t scene)
{
    const std::size_t imageCost = cost(image);
    const std::lock_guard guard(lock_);
    if (auto it = entries_.find(key); it != entries_.end())
        eraseLocked(it);
    if (imageCost > byteLimit_)
        return;
    while (bytes_ + imageCost > byteLimit_ && !order_.empty())
        eraseLocked(entries_.find(order_.front()));
    order_.push_back(key);
    entries_.emplace(key, Entry {image, scene, imageCost, std::prev(order_.end())});
    bytes_ += imageCost;
}

void SceneImageCache::keepOnlyScenes(const std::set<std::int64_t>& scenes)
{
    const std::lock_guard guard(lock_);
    for (auto it = order_.begin(); it != order_.end();) {
        auto entry = entries_.find(*it);
        ++it;
        if (!scenes.contains(entry->second.scene))
            eraseLocked(entry);
    }
}

std::size_t SceneImageCache::bytes() const
{
    const std::lock_guard guard(lock_);
    return bytes_;
}

} // namespace pellowmar
