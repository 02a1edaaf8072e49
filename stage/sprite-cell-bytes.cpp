/*
 * Stores pieces in slabs of slabSize bytes and hands out flat offsets: offset / slabSize picks the
 * slab and offset % slabSize gives the start inside it. append opens a new slab whenever the piece
 * would overrun the last one, trimming that one first. finish trims the last slab, so every slab
 * ends up holding exactly its used bytes.
 */
#include "stage/sprite-cell-bytes.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace pellowmar {

std::int64_t SpriteCellBytes::append(const std::uint8_t* bytes, std::size_t size)
{
    if (size > slabSize)
        throw std::length_error("a frame piece larger than a slab");
    // Example: with 1,000,000 bytes used, a 100,000-byte piece would pass 1,048,576 and so opens a
    // second slab. Its offset is then 1 × 1,048,576 + 0 = 1,048,576.
    if (slabs_.empty() || slabs_.back().used + size > slabs_.back().capacity) {
        if (!slabs_.empty())
            trim(slabs_.back());
        auto* fresh = static_cast<std::uint8_t*>(std::malloc(slabSize));
        if (!fresh)
            throw std::bad_alloc();
        slabs_.push_back({std::unique_ptr<std::uint8_t, Free>(fresh), 0, slabSize});
    }
    Slab& slab = slabs_.back();
    // The offset counts whole slabs before this one at their full slabSize, even after trimming,
    // so that piece() can divide it back apart.
    const std::int64_t offset = std::int64_t((slabs_.size() - 1) * slabSize + slab.used);
    if (size > 0)
        std::memcpy(slab.bytes.get() + slab.used, bytes, size);
    slab.used += size;
    return offset;
}

void SpriteCellBytes::finish()
{
    if (!slabs_.empty())
        trim(slabs_.back());
}

void SpriteCellBytes::trim(Slab& slab)
{
    // Shrinking keeps the bytes; a failure to shrink only keeps the tail.
    // Either way the slab takes no more pieces.
    if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(slab.bytes.get(), slab.used > 0 ? slab.used : 1))) {
        (void)slab.bytes.release();
        slab.bytes.reset(shrunk);
    }
    slab.capacity = slab.used;
}

const std::uint8_t* SpriteCellBytes::piece(std::int64_t offset, std::int64_t size) const
{
    if (offset < 0 || size < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(offset) / slabSize;
    const auto start = static_cast<std::size_t>(offset) % slabSize;
    // A slab index past the end, or a piece running beyond the slab's used bytes, gives null
    // instead of a pointer.
    if (index >= slabs_.size() || start + static_cast<std::size_t>(size) > slabs_[index].used)
        return nullptr;
    return slabs_[index].bytes.get() + start;
}

std::size_t SpriteCellBytes::size() const
{
    std::size_t total = 0;
    for (const Slab& slab : slabs_)
        total += slab.used;
    return total;
}

} // namespace pellowmar
