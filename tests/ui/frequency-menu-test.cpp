/*
 * Tests the keyboard focus rules of the frequency menu, whose four rows run from Loop to
 * FifteenMinutes. The arrow keys wrap at either end. Moving with nothing focused starts from the
 * current frequency. Home and End jump to the two ends, and each row has a fixed description.
 */
#include "ui/logic/frequency-menu.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using F = Frequency;

TEST(FrequencyMenuFocus, ArrowsWrapAround)
{
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::up, F::Loop, F::Loop), F::FifteenMinutes);
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::down, F::FifteenMinutes, F::Loop), F::Loop);
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::down, F::OneMinute, F::Loop), F::FiveMinutes);
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::up, F::FiveMinutes, F::Loop), F::OneMinute);
    // With four rows, a step of −5 wraps the same way as −1.
    EXPECT_EQ(moveFrequencyFocus(F::Loop, F::Loop, -5), F::FifteenMinutes);
}

TEST(FrequencyMenuFocus, WithoutFocusCountsFromTheCurrentFrequency)
{
    // With no focus, down from Loop gives the next row and up from FiveMinutes gives the row
    // before it.
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::down, std::nullopt, F::Loop), F::OneMinute);
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::up, std::nullopt, F::FiveMinutes), F::OneMinute);
}

TEST(FrequencyMenuFocus, HomeAndEndGoToTheEnds)
{
    for (F focused : frequencyRows) {
        EXPECT_EQ(frequencyFocusAfterKey(MenuKey::home, focused, F::FiveMinutes), F::Loop);
        EXPECT_EQ(frequencyFocusAfterKey(MenuKey::end, focused, F::FiveMinutes), F::FifteenMinutes);
    }
    EXPECT_EQ(frequencyFocusAfterKey(MenuKey::end, std::nullopt, F::Loop), F::FifteenMinutes);
}

TEST(FrequencyMenuRows, DescriptionsFollowTheRests)
{
    EXPECT_EQ(frequencyDescription(F::Loop), "结束后立即开始下一轮");
    EXPECT_EQ(frequencyDescription(F::FifteenMinutes), "每轮结束后休息 15 分钟");
}

} // namespace
} // namespace pellowmar
