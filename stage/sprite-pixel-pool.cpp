/*
 * Hands out 64-byte-aligned buffers and recycles them by exact size. lease reuses an idle buffer
 * of that size or allocates a new one. A lease's destructor calls giveBack, which keeps the buffer
 * idle while the idle total stays within the byte limit and frees it otherwise. Each lease holds
 * its pool through shared_from_this, so a pool is made only by create.
 */
#include "stage/sprite-pixel-pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace pellowmar {

namespace {
constexpr std::size_t alignment = 64;

std::uint8_t* allocateAligned(std::size_t size)
{
    // aligned_alloc needs a size that is a multiple of the alignment, so the request is rounded
    // up: 100 bytes becomes 128, and 0 becomes 64.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}
} // namespace

SpritePixelLease::~SpritePixelLease()
{
    pool_->giveBack(pointer_, size_);
}

std::shared_ptr<SpritePixelPool> SpritePixelPool::create(std::size_t byteLimit)
{
    return std::shared_ptr<SpritePixelPool>(new SpritePixelPool(byteLimit));
}

SpritePixelPool::~SpritePixelPool()
{
    for (auto& [size, buffers] : available_)
        for (std::uint8_t* p : buffers)
            std::free(p);
}

std::unique_ptr<SpritePixelLease> SpritePixelPool::lease(std::size_t size)
{
    size = std::max<std::size_t>(size, 1);
    std::uint8_t* pointer = nullptr;
    {
        const std::lock_guard guard(lock_);
        auto it = available_.find(size);
        if (it != available_.end() && !it->second.empty()) {
            pointer = it->second.back();
            it->second.pop_back();
            bytes_ -= size;
        }
    }
    if (!pointer)
        pointer = allocateAligned(size);
    // If the lease object itself cannot be allocated, the buffer is freed before throwing, so it
    // does not leak.
    std::unique_ptr<SpritePixelLease> leased(new (std::nothrow) SpritePixelLease(pointer, size, shared_from_this()));
    if (!leased) {
        std::free(pointer);
        throw std::bad_alloc();
    }
    return leased;
}

std::size_t SpritePixelPool::idleBytes() const
{
    const std::lock_guard guard(lock_);
    return bytes_;
}

void SpritePixelPool::giveBack(std::uint8_t* pointer, std::size_t size)
{
    {
        const std::lock_guard guard(lock_);
        if (bytes_ + size <= byteLimit_) {
            try {
                available_[size].push_back(pointer);
                bytes_ += size;
                return;
            } catch (const std::bad_alloc&) {
                // Without room to remember the buffer, it goes back to the heap.
            }
        }
    }
    std::free(pointer);
}

} // namespace pellowmar
