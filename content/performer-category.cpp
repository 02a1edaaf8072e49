/*
 * Maps each performer category to its interface label and to its directory case name, and back,
 * from one fixed table.
 */
#include "content/performer-category.h"

namespace pellowmar {
namespace {

struct CategoryNames {
    PerformerCategory category;
    std::string_view raw;
    std::string_view caseName;
};

// Forward lookups index this table by the enum's value, so its rows must stay in the enum's
// declaration order.
constexpr std::array<CategoryNames, 3> names{{
    {PerformerCategory::freePerformance, "自由演出", "freePerformance"},
    {PerformerCategory::continuousStory, "连续故事", "continuousStory"},
    {PerformerCategory::storyShuffle, "换格解谜", "storyShuffle"},
}};

} // namespace

const std::array<PerformerCategory, 3>& allPerformerCategories()
{
    static constexpr std::array<PerformerCategory, 3> cases{
        PerformerCategory::freePerformance, PerformerCategory::continuousStory, PerformerCategory::storyShuffle};
    return cases;
}

std::string_view rawValue(PerformerCategory category)
{
    return names[static_cast<std::size_t>(category)].raw;
}

std::optional<PerformerCategory> performerCategoryFromRawValue(std::string_view text)
{
    // A linear search over the three rows; a label differing by any byte gives none.
    for (const auto& entry : names) {
        if (entry.raw == text)
            return entry.category;
    }
    return std::nullopt;
}

std::string_view caseName(PerformerCategory category)
{
    return names[static_cast<std::size_t>(category)].caseName;
}

std::optional<PerformerCategory> performerCategoryFromCaseName(std::string_view text)
{
    for (const auto& entry : names) {
        // Case names match the same way, byte for byte.
        if (entry.caseName == text)
            return entry.category;
    }
    return std::nullopt;
}

} // namespace pellowmar
