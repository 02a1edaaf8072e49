/*
 * Maps each frequency to its menu description and moves keyboard focus through frequencyRows. The
 * arrow keys step through moveFrequencyFocus, while Home and End take the ends of the table
 * directly.
 */
#include "ui/logic/frequency-menu.h"

#include <iterator>

namespace pellowmar {

std::string_view frequencyDescription(Frequency frequency)
{
    switch (frequency) {
    case Frequency::Loop:
        return "结束后立即开始下一轮";
    case Frequency::OneMinute:
        return "每轮结束后休息 1 分钟";
    case Frequency::FiveMinutes:
        return "每轮结束后休息 5 分钟";
    case Frequency::FifteenMinutes:
        break;
    }
    return "每轮结束后休息 15 分钟";
}

Frequency moveFrequencyFocus(std::optional<Frequency> focused, Frequency current, int step)
{
    constexpr int count = static_cast<int>(std::size(frequencyRows));
    const Frequency from = focused.value_or(current);
    // A frequency missing from the rows leaves index 0, so focus moves from the first row.
    int index = 0;
    for (int i = 0; i < count; ++i) {
        if (frequencyRows[i] == from)
            index = i;
    }
    // Any step size wraps, not only one row either way.
    const int next = ((index + step) % count + count) % count;
    return frequencyRows[next];
}

Frequency frequencyFocusAfterKey(MenuKey key, std::optional<Frequency> focused, Frequency current)
{
    switch (key) {
    case MenuKey::down:
        return moveFrequencyFocus(focused, current, 1);
    case MenuKey::up:
        return moveFrequencyFocus(focused, current, -1);
    case MenuKey::home:
        return frequencyRows[0];
    case MenuKey::end:
        break;
    }
    return frequencyRows[std::size(frequencyRows) - 1];
}

} // namespace pellowmar
