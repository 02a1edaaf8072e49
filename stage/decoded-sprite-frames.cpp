/*
 * A mutex-guarded ImageLRU keyed by store and frame index; each method makes its single LRU call
 * under lock_, and shared() hands out one heap instance.
 */
#include "stage/decoded-sprite-frames.h"

namespace pellowmar {

DecodedSpriteFrames& DecodedSpriteFrames::shared()
{
    // Never destroyed: stores held by other long-lived objects may still clear
    // their entries while the process exits.
    static DecodedSpriteFrames* cache = new DecodedSpriteFrames();
    return *cache;
}

std::size_t DecodedSpriteFrames::KeyHash::operator()(const Key& key) const
{
    // The index hash is mixed with each byte of the store id: multiply by a 64-bit prime, then xor
    // in the byte.
    std::size_t h = std::hash<std::int64_t> {}(key.index);
    for (std::uint8_t b : key.store.bytes())
        h = h * 1099511628211ull ^ b;
    return h;
}

std::optional<QImage> DecodedSpriteFrames::image(const Key& key)
{
    const std::lock_guard guard(lock_);
    // The copy is made under the lock, before the entry can be evicted.
    if (const QImage* image = images_.find(key))
        return *image;
    return std::nullopt;
}

void DecodedSpriteFrames::insert(const QImage& image, const Key& key)
{
    const std::lock_guard guard(lock_);
    images_.insert(image, key, {});
}

void DecodedSpriteFrames::removeAll(const Uuid& store)
{
    const std::lock_guard guard(lock_);
    // Drops every frame of one store; other entries keep their order.
    images_.eraseIf([&](const Key& key, NoTag) { return key.store == store; });
}

std::size_t DecodedSpriteFrames::bytes() const
{
    const std::lock_guard guard(lock_);
    return images_.bytes();
}

} // namespace pellowmar
