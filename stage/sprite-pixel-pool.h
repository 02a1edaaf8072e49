#pragma once
// Pixel buffers for rebuilt frame images, recycled by exact size. Frames of one
// sheet come in few sizes, so a frame that leaves the decoded-frame cache hands
// its buffer to the next frame of the same size instead of back to the heap.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pellowmar {

class SpritePixelPool;

// Owns one pixel buffer while an image uses it; ending the lease gives the
// buffer back to its pool, which the lease keeps alive.
class SpritePixelLease {
public:
    SpritePixelLease(std::uint8_t* pointer, std::size_t size, std::shared_ptr<SpritePixelPool> pool)
        : pointer_(pointer)
        , size_(size)
        , pool_(std::move(pool))
    {
    }
    ~SpritePixelLease();
    SpritePixelLease(const SpritePixelLease&) = delete;
    SpritePixelLease& operator=(const SpritePixelLease&) = delete;

    std::uint8_t* pointer() const { return pointer_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* pointer_;
    std::size_t size_;
    std::shared_ptr<SpritePixelPool> pool_;
};

class SpritePixelPool : public std::enable_shared_from_this<SpritePixelPool> {
public:
    static constexpr std::size_t defaultByteLimit = 2 * 1024 * 1024;

    static std::shared_ptr<SpritePixelPool> create(std::size_t byteLimit = defaultByteLimit);
    ~SpritePixelPool();
    SpritePixelPool(const SpritePixelPool&) = delete;
    SpritePixelPool& operator=(const SpritePixelPool&) = delete;

    // A buffer of exactly `size` bytes (at least 1), 64-byte aligned, with
    // unspecified contents: an idle one of that size when there is one, else a
    // new one. Throws std::bad_alloc when memory runs out.
    std::unique_ptr<SpritePixelLease> lease(std::size_t size);

    // The total size of the idle buffers.
    std::size_t idleBytes() const;

private:
    friend class SpritePixelLease;
    explicit SpritePixelPool(std::size_t byteLimit)
        : byteLimit_(byteLimit)
    {
    }
    void giveBack(std::uint8_t* pointer, std::size_t size);

    const std::size_t byteLimit_;
    // A leaf lock: nothing else is locked while it is held.
    mutable std::mutex lock_;
    std::map<std::size_t, std::vector<std::uint8_t*>> available_;
    std::size_t bytes_ = 0;
};

} // namespace pellowmar
