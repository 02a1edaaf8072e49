/*
 * Checks how app links are read: splitLink splits a link into parts, and the parts go either to
 * slotOfLink for a slot number or to isAccountReturn and returnedPerformer for a return from the
 * account pages. Each table row is one case, and PrintTo prints it as the link and its expected
 * result, so a failing case reads as what was asked and what was expected.
 */
#include "app/app-links.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// A link and the slot it should give; nullopt means the link names no slot.
struct SlotCase {
    const char* link;
    std::optional<int> slot;
};

void PrintTo(const SlotCase& c, std::ostream* out)
{
    *out << c.link << " -> " << (c.slot ? std::to_string(*c.slot) : "none");
}

class SlotLinks : public testing::TestWithParam<SlotCase> {};

TEST_P(SlotLinks, LastComponentFromZeroToEight)
{
    const auto parts = splitLink(GetParam().link);
    // A link that splitLink refuses counts as no slot, so a malformed row such as
    // "pellowmar:slot/4" expects nullopt whether the split or the slot read fails.
    const std::optional<int> slot = parts ? slotOfLink(*parts) : std::nullopt;
    EXPECT_EQ(slot, GetParam().slot);
}

// The rows set the rules: only 0 to 8, a leading plus or zero is accepted ("+3" and "03" both give
// 3), one trailing slash is allowed, and scheme and host compare case-sensitively.
INSTANTIATE_TEST_SUITE_P(Cases, SlotLinks,
    testing::Values(SlotCase {"pellowmar://slot/4", 4}, SlotCase {"pellowmar://slot/0", 0},
        SlotCase {"pellowmar://slot/8", 8}, SlotCase {"pellowmar://slot/+3", 3}, SlotCase {"pellowmar://slot/03", 3},
        SlotCase {"pellowmar://slot/5/", 5}, SlotCase {"pellowmar://slot/9", std::nullopt},
        SlotCase {"pellowmar://slot/-1", std::nullopt}, SlotCase {"pellowmar://slot/a", std::nullopt},
        SlotCase {"pellowmar://slot/", std::nullopt}, SlotCase {"pellowmar://slot?n=4", std::nullopt},
        SlotCase {"pellowmar://Slot/4", std::nullopt}, SlotCase {"Pellowmar://slot/4", std::nullopt},
        SlotCase {"other://slot/4", std::nullopt}, SlotCase {"pellowmar:slot/4", std::nullopt}),
    test::NamedByContent());

struct ReturnCase {
    const char* link;
    bool accountReturn;
    std::optional<std::string> performer;
};

void PrintTo(const ReturnCase& c, std::ostream* out)
{
    *out << c.link << " -> " << (c.accountReturn ? "return" : "other") << " " << c.performer.value_or("none");
}

class AccountReturns : public testing::TestWithParam<ReturnCase> {};

TEST_P(AccountReturns, ExactSchemeHostAndPathWithOnePerformer)
{
    const auto parts = splitLink(GetParam().link);
    // Every row here must split, so only the account-return reading is under test.
    ASSERT_TRUE(parts);
    EXPECT_EQ(isAccountReturn(*parts), GetParam().accountReturn);
    EXPECT_EQ(returnedPerformer(*parts), GetParam().performer);
}

// The performer is percent-decoded ("mira%20b" gives "mira b") and other query keys are ignored; a
// repeated or valueless performer gives none. A changed case or a trailing slash in host or path
// makes the link no return.
INSTANTIATE_TEST_SUITE_P(Cases, AccountReturns,
    testing::Values(ReturnCase {"pellowmar://account/return", true, std::nullopt},
        ReturnCase {"pellowmar://account/return?performer=mira", true, "mira"},
        ReturnCase {"pellowmar://account/return?transaction=t1&performer=mira%20b", true, "mira b"},
        ReturnCase {"pellowmar://account/return?performer=a&performer=b", true, std::nullopt},
        ReturnCase {"pellowmar://account/return?performer", true, std::nullopt},
        ReturnCase {"pellowmar://Account/return", false, std::nullopt},
        ReturnCase {"pellowmar://account/Return", false, std::nullopt},
        ReturnCase {"pellowmar://account/return/", false, std::nullopt}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
