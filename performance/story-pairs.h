#pragma once
#include <cstdint>
#include <set>
#include <vector>

namespace pellowmar {

// The indices of the story pairs that `b` holds exchanged relative to `a`: with
// p and q the first two positions of pair i, a[p] == b[q] and a[q] == b[p].
// Lists of different lengths exchange nothing; pairs with fewer than two
// positions or positions outside the lists never count.
std::set<int> swappedStoryPairs(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
    const std::vector<std::vector<std::int64_t>>& pairs);

} // namespace pellowmar
