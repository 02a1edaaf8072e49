/*
 * Adds otherBytes to the bytes of every animation and retired entry in 64 bits; with both lists
 * empty the total is otherBytes.
 */
#include "model/local-data-usage.h"

namespace pellowmar {

std::int64_t LocalDataUsage::totalBytes() const
{
    std::int64_t total = otherBytes;
    for (const auto& animation : animations)
        total += animation.bytes;
    for (const auto& entry : retired)
        total += entry.bytes;
    return total;
}

} // namespace pellowmar
