#pragma once
// The frequency menu's rows and its keyboard focus: the arrow keys move
// through the four rows with wrap-around, Home and End jump to the first and
// the last row.
#include "model/app-enums.h"

#include <optional>
#include <string_view>

namespace pellowmar {

// The rows in menu order.
inline constexpr Frequency frequencyRows[] = {
    Frequency::Loop, Frequency::OneMinute, Frequency::FiveMinutes, Frequency::FifteenMinutes};

// The row's second line, a source text ("结束后立即开始下一轮", ...). The first
// line is the frequency's label (model/app-enums.h).
std::string_view frequencyDescription(Frequency frequency);

// The row `step` places after the focused one (before it for a negative step),
// wrapping at both ends; with no row focused, counted from the current frequency.
Frequency moveFrequencyFocus(std::optional<Frequency> focused, Frequency current, int step);

enum class MenuKey { up, down, home, end };

// Where focus goes on `key`.
Frequency frequencyFocusAfterKey(MenuKey key, std::optional<Frequency> focused, Frequency current);

} // namespace pellowmar
