#pragma once
// The prepared scene images of one content version: backgrounds and the slot
// tiles drawn from them, kept within a byte budget, least recently used first
// out. Each entry remembers the scene it was made for, so that the images of
// scenes no performer in use shows can be dropped.
#include "stage/image-lru.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace pellowmar {

class SceneImageCache {
public:
    static constexpr std::size_t defaultByteLimit = 32 * 1024 * 1024;

    explicit SceneImageCache(std::size_t byteLimit = defaultByteLimit)
        : images_(byteLimit)
    {
    }
    SceneImageCache(const SceneImageCache&) = delete;
    SceneImageCache& operator=(const SceneImageCache&) = delete;

    // The cost of an image: bytes per row times height.
    static std::size_t cost(const QImage& image) { return Images::cost(image); }

    // The cached image, or a null image; a hit makes the key the most recently
    // used.
    QImage image(const std::string& key);
    // Replaces what the key held. An image costing more than the whole budget
    // is not kept, and the key stays empty.
    void insert(const QImage& image, const std::string& key, std::int64_t scene);
    // Keeps the image under the key unless the key already holds one, and
    // returns what the key then holds: the image already there, else this one
    // (also when it is too large to keep). Two threads that made the same
    // picture at once so end up sharing one copy.
    QImage insertIfAbsent(const QImage& image, const std::string& key, std::int64_t scene);
    // Drops every entry made for a scene outside `scenes`; the order of the
    // others is unchanged.
    void keepOnlyScenes(const std::set<std::int64_t>& scenes);

    std::size_t bytes() const;

private:
    using Images = ImageLRU<std::string, std::int64_t>; // tagged with the scene

    mutable std::mutex lock_;
    Images images_;
};

} // namespace pellowmar
