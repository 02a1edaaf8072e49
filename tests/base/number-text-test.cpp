#include "base/number-text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pellowmar {
namespace {

TEST(DecimalInteger, ReadsDigitsWithOneOptionalSignElseNothing)
{
    EXPECT_EQ(decimalInteger("42"), 42);
    EXPECT_EQ(decimalInteger("+42"), 42);
    EXPECT_EQ(decimalInteger("-42"), -42);
    EXPECT_EQ(decimalInteger("007"), 7);
    EXPECT_EQ(decimalInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(decimalInteger("9223372036854775807"), INT64_MAX);
    for (const char* refused : {"9223372036854775808", "-9223372036854775809", "", "+", "-", "+-4", "--4", "4 2",
             " 42", "42 ", "4.2", "0x10", "٤٢"}) {
        EXPECT_EQ(decimalInteger(refused), std::nullopt) << refused;
    }
}

TEST(HexDigitValue, ReadsEitherCaseElseMinusOne)
{
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('a'), 10);
    EXPECT_EQ(hexDigitValue('F'), 15);
    for (const char refused : {'g', 'G', '/', ':', '@', '`', ' ', '\0'})
        EXPECT_EQ(hexDigitValue(refused), -1) << int(refused);
}

} // namespace
} // namespace pellowmar
