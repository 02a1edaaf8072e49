#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace pellowmar {

enum class PerformerCategory { freePerformance, continuousStory, storyShuffle };

// All cases, in declaration order.
const std::array<PerformerCategory, 3>& allPerformerCategories();

// The Simplified Chinese label, which the interface shows through the text lookup.
std::string_view rawValue(PerformerCategory category);
// Only the exact labels give a category.
std::optional<PerformerCategory> performerCategoryFromRawValue(std::string_view text);

// The case name that the performer directory file uses ("continuousStory").
std::string_view caseName(PerformerCategory category);
std::optional<PerformerCategory> performerCategoryFromCaseName(std::string_view text);

} // namespace pellowmar
