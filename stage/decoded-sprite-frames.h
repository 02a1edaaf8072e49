#pragma once
// The process-wide cache of rebuilt sprite frames. Frames are rebuilt from their
// compact cells only when drawn; the ones drawn lately stay ready here, within
// a byte budget shared by every sheet, and the least recently used go first.
#include "base/uuid.h"
#include "stage/image-lru.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pellowmar {

class DecodedSpriteFrames {
public:
    static constexpr std::size_t defaultByteLimit = 8 * 1024 * 1024;

    struct Key {
        Uuid store;
        std::int64_t index = 0;
        bool operator==(const Key&) const = default;
    };

    explicit DecodedSpriteFrames(std::size_t byteLimit = defaultByteLimit)
        : images_(byteLimit)
    {
    }
    DecodedSpriteFrames(const DecodedSpriteFrames&) = delete;
    DecodedSpriteFrames& operator=(const DecodedSpriteFrames&) = delete;

    // The one cache of the process, made on first use.
    static DecodedSpriteFrames& shared();

    // The cost of an image: bytes per row times height.
    static std::size_t cost(const QImage& image) { return Images::cost(image); }

    // On a hit the key becomes the most recently used. A hit allocates nothing.
    std::optional<QImage> image(const Key& key);
    // An image costing more than the whole budget is not kept. Otherwise the
    // least recently used entries leave until it fits.
    void insert(const QImage& image, const Key& key);
    void removeAll(const Uuid& store);

    std::size_t bytes() const;

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct NoTag {};
    using Images = ImageLRU<Key, NoTag, KeyHash>;

    // Taken under a store's lock, never the reverse. Dropping an entry may end
    // its image's pixel lease and so take a pixel pool's lock.
    mutable std::mutex lock_;
    Images images_;
};

} // namespace pellowmar
