/*
 * Finds, by pair index, which position pairs hold their two values exchanged between two
 * equal-length lists.
 */
#include "performance/story-pairs.h"

namespace pellowmar {

std::set<int> swappedStoryPairs(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
    const std::vector<std::vector<std::int64_t>>& pairs)
{
    std::set<int> result;
    if (a.size() != b.size())
        return result;
    const auto inside = [&](std::int64_t position) {
        return position >= 0 && static_cast<std::size_t>(position) < a.size();
    };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& pair = pairs[i];
        if (pair.size() < 2 || !inside(pair[0]) || !inside(pair[1]))
            continue;
        const auto p = static_cast<std::size_t>(pair[0]);
        const auto q = static_cast<std::size_t>(pair[1]);
        // Example: a = {5,7,9}, b = {9,7,5} and pair {0,2} count. A pair with p == q counts
        // whenever a[p] == b[p].
        if (a[p] == b[q] && a[q] == b[p])
            result.insert(static_cast<int>(i));
    }
    return result;
}

} // namespace pellowmar
