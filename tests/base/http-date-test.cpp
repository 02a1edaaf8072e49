/*
 * Checks that parseHttpDate reads the fixed-form HTTP date into the matching instant, and refuses
 * every other form or impossible date. It accepts a GMT, UTC or numeric zone, names in any case,
 * and surrounding blanks. formatHttpDate writes the GMT form back, so parsing its output gives the
 * same Date.
 */
#include "base/http-date.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace pellowmar {
namespace {

// One table row: a name that becomes the test's name, the text to parse, and the expected Unix
// seconds, or nullopt where the text must be refused.
struct DateCase {
    std::string name;
    std::string text;
    std::optional<double> unixSeconds;
};

void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << c.name;
}

class HttpDateReading : public testing::TestWithParam<DateCase> { };

TEST_P(HttpDateReading, ReadsWhatServersSendAndNothingElse)
{
    const DateCase& c = GetParam();
    const std::optional<Date> date = parseHttpDate(c.text);
    // Comparing presence first stops the dereference below when only one side holds a value.
    ASSERT_EQ(date.has_value(), c.unixSeconds.has_value()) << c.text;
    if (date) {
        EXPECT_DOUBLE_EQ(date->unixSeconds(), *c.unixSeconds);
    }
}

// The NumericZone row traces the offset: 09:49:37 at +0100 is 08:49:37 GMT, so it gives the same
// seconds as the Gmt row.
INSTANTIATE_TEST_SUITE_P(Texts, HttpDateReading,
    testing::Values(DateCase {"Gmt", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        DateCase {"Utc", "Sun, 06 Nov 1994 08:49:37 UTC", 784111777},
        DateCase {"LowerCaseNames", "sun, 06 nov 1994 08:49:37 gmt", 784111777},
        DateCase {"NumericZone", "Sun, 06 Nov 1994 09:49:37 +0100", 784111777},
        DateCase {"OneDigitDay", "Tue, 1 Mar 2022 00:00:00 GMT", 1646092800},
        DateCase {"LeapDay", "Thu, 29 Feb 2024 23:59:59 GMT", 1709251199},
        DateCase {"SurroundingBlanks", "  Sun, 06 Nov 1994 08:49:37 GMT\r", 784111777},
        DateCase {"NoLeapDay", "Wed, 29 Feb 2023 00:00:00 GMT", std::nullopt},
        DateCase {"HourOutOfRange", "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        DateCase {"UnknownZone", "Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
        DateCase {"NoZone", "Sun, 06 Nov 1994 08:49:37", std::nullopt},
        DateCase {"AsctimeForm", "Sun Nov  6 08:49:37 1994", std::nullopt},
        DateCase {"Rfc850Form", "Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
        DateCase {"TrailingText", "Sun, 06 Nov 1994 08:49:37 GMT x", std::nullopt},
        DateCase {"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<DateCase>& info) { return info.param.name; });

TEST(HttpDateWriting, WritesWhatItReads)
{
    // The fractional 0.9 second is dropped, not rounded up, so the text still shows :37.
    EXPECT_EQ(formatHttpDate(Date::fromUnixSeconds(784111777.9)), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(Date::fromUnixSeconds(0)), "Thu, 01 Jan 1970 00:00:00 GMT");
    const Date now = Date::fromUnixSeconds(1709251199);
    EXPECT_EQ(parseHttpDate(formatHttpDate(now)), now);
}

} // namespace
} // namespace pellowmar
