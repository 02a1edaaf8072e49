#pragma once
// The stored bytes of a frame store's cells: pieces appended one after another
// into slabs of a fixed size, each piece whole inside one slab. A slab that is
// full, and the last one, give back their unused tail. Growing one buffer would
// instead copy everything stored so far at every doubling, and for a moment
// hold the old and the new buffer together, which is most of a large sheet's
// loading peak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pellowmar {

class SpriteCellBytes {
public:
    // Pieces are never larger than this.
    static constexpr std::size_t slabSize = std::size_t(1) << 20;

    // Appends a piece of at most slabSize bytes; returns where it starts.
    std::int64_t append(const std::uint8_t* bytes, std::size_t size);
    // Gives back the unused tail of the last slab; a later piece goes into a
    // new slab.
    void finish();

    // The piece that starts at `offset`, if `size` bytes from there were
    // appended.
    const std::uint8_t* piece(std::int64_t offset, std::int64_t size) const;
    // Bytes held in all slabs.
    std::size_t size() const;

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    struct Slab {
        std::unique_ptr<std::uint8_t, Free> bytes;
        std::size_t used = 0;
        std::size_t capacity = 0;
    };
    void trim(Slab& slab);

    std::vector<Slab> slabs_;
};

} // namespace pellowmar
