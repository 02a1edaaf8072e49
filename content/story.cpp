/*
 * Answers questions about a story's swap pairs: which role a scene plays, whether every pair
 * position is in range, and how to rebuild a scene list so that each exchangeable pair keeps the
 * order chosen in another list. Pairs name positions in `scenes`, and samePair compares two pairs
 * without regard to order.
 */
#include "content/story.h"

#include <algorithm>

namespace pellowmar {
namespace {

// True when {a, b} and {c, d} hold the same two values in either order: (3, 8) matches both (8, 3)
// and (3, 8).
bool samePair(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    return (a == c && b == d) || (a == d && b == c);
}

} // namespace

std::optional<Story::ShuffleRole> Story::roleOf(std::int64_t scene) const
{
    if (pairs.empty())
        return std::nullopt;
    // Only the first position that holds the scene is looked at.
    const auto found = std::find(scenes.begin(), scenes.end(), scene);
    if (found == scenes.end())
        return std::nullopt;
    const auto position = static_cast<std::int64_t>(found - scenes.begin());
    // Any pair that names the position counts, whatever its size.
    for (const auto& pair : pairs) {
        if (std::find(pair.begin(), pair.end(), position) != pair.end())
            return ShuffleRole::pair;
    }
    return ShuffleRole::fixed;
}

bool Story::pairsAreInside() const
{
    const auto count = static_cast<std::int64_t>(scenes.size());
    return std::all_of(pairs.begin(), pairs.end(), [count](const std::vector<std::int64_t>& pair) {
        return std::all_of(pair.begin(), pair.end(), [count](std::int64_t p) { return p >= 0 && p < count; });
    });
}

std::vector<std::int64_t> Story::alignedScenes(const std::vector<std::int64_t>& base,
    const std::vector<std::int64_t>& preferred, const std::vector<std::int64_t>& alternate) const
{
    std::vector<std::int64_t> result = base;
    const auto count = static_cast<std::int64_t>(base.size());
    // Example: base [5, 6, 7], pair {0, 2}, preferred [7, 6, 5]: samePair(7, 5, 5, 7) holds, so
    // the result becomes [7, 6, 5].
    for (const auto& pair : pairs) {
        if (pair.size() != 2)
            continue;
        const std::int64_t i = pair[0];
        const std::int64_t j = pair[1];
        // A position outside the lists cannot be exchanged; such content is refused
        // when it is read, and a hand-made story must not crash the process.
        if (i < 0 || j < 0 || i >= count || j >= count)
            continue;
        const auto takesFrom = [&](const std::vector<std::int64_t>& list) {
            // The length check comes first so that i and j, bounded only against base, also lie
            // inside the other list.
            return list.size() == base.size() && samePair(list[i], list[j], base[i], base[j]);
        };
        const std::vector<std::int64_t>& source = takesFrom(preferred) ? preferred : takesFrom(alternate) ? alternate : base;
        result[i] = source[i];
        result[j] = source[j];
    }
    return result;
}

} // namespace pellowmar
