/*
 * Checks random UUIDs and Date's reference epoch, the start of 2001, which is Unix second
 * 978307200.
 */
#include "base/date.h"
#include "base/uuid.h"

#include <gtest/gtest.h>

using namespace pellowmar;

TEST(Uuid, RandomIdentifiersAreVersionFourAndRoundTrip)
{
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    EXPECT_NE(a, b);
    const std::string text = a.toString();
    // Index 14 is the first digit of the third group, after eight digits, a dash, four digits and
    // a dash; random identifiers carry version 4 there.
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), a);
    for (const char* bad : {"", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
             "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8C-36C-495A-93FC-0C247A3E6E5F"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Date, ReferenceDateIsTheStartOf2001)
{
    EXPECT_DOUBLE_EQ(Date::fromUnixSeconds(978307200).referenceSeconds(), 0);
    const Date now = Date::now();
    EXPECT_NEAR(Date::fromSystemTime(now.toSystemTime()).referenceSeconds(), now.referenceSeconds(), 1e-5);
    EXPECT_LT(Date::fromReferenceSeconds(1), Date::fromReferenceSeconds(2));
}
