#include "stage/decoded-sprite-frames.h"

namespace pellowmar {

DecodedSpriteFrames& DecodedSpriteFrames::shared()
{
    // Never destroyed: stores held by other long-lived objects may still clear
    // their entries while the process exits.
    static DecodedSpriteFrames* cache = new DecodedSpriteFrames();
    return *cache;
}

std::size_t DecodedSpriteFrames::cost(const QImage& image)
{
    return static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(image.height());
}

std::size_t DecodedSpriteFrames::KeyHash::operator()(const Key& key) const
{
    std::size_t h = std::hash<std::int64_t> {}(key.index);
    for (std::uint8_t b : key.store.bytes())
        h = h * 1099511628211ull ^ b;
    return h;
}

std::optional<QImage> DecodedSpriteFrames::image(const Key& key)
{
    const std::lock_guard guard(lock_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return std::nullopt;
    order_.splice(order_.end(), order_, it->second.position);
    return it->second.image;
}

void DecodedSpriteFrames::eraseLocked(std::unordered_map<Key, Entry, KeyHash>::iterator it)
{
    bytes_ -= it->second.cost;
    order_.erase(it->second.position);
    entries_.erase(it);
}

void DecodedSpriteFrames::insert(const QImage& image, const Key& key)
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
    entries_.emplace(key, Entry {image, imageCost, std::prev(order_.end())});
    bytes_ += imageCost;
}

void DecodedSpriteFrames::removeAll(const Uuid& store)
{
    const std::lock_guard guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->first.store == store) {
            bytes_ -= it->second.cost;
            order_.erase(it->second.position);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t DecodedSpriteFrames::bytes() const
{
    const std::lock_guard guard(lock_);
    return bytes_;
}

} // namespace pellowmar
