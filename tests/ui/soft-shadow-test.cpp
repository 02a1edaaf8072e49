// The lifted card's soft shadow: a Gaussian blur of its rectangle.
#include "ui/logic/soft-shadow.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(SoftShadow, ABlurredSpanIsHalfStrongAtItsEdgesAndFadesWithinItsReach)
{
    const double radius = 9;
    const double reach = softShadowReach(radius);
    EXPECT_EQ(reach, 27);
    // A 100-pixel card with room for the blur on both sides.
    const int length = int(100 + 2 * reach);
    const std::vector<double> span = blurredSpan(length, reach, length - reach, radius);
    ASSERT_EQ(span.size(), std::size_t(length));
    EXPECT_NEAR(span[std::size_t(reach)], 0.5, 0.03);
    EXPECT_NEAR(span[std::size_t(length / 2)], 1, 1e-6);
    EXPECT_LT(span.front(), 0.01);
    EXPECT_LT(span.back(), 0.01);
    for (int i = 1; i <= length / 2; ++i)
        EXPECT_GE(span[std::size_t(i)], span[std::size_t(i - 1)]);
    // Without a blur the span is the rectangle itself.
    EXPECT_EQ(blurredSpan(4, 1, 3, 0), (std::vector<double> {0, 1, 1, 0}));
}

} // namespace
} // namespace pellowmar
