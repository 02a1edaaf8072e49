// The reasons the desktop is asleep, begun and ended in every order: the app
// is paused once, when the first begins, and woken once, when the last ends.
#include "platform/sleep-reasons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pellowmar {
namespace {

const char* nameOf(SleepReason reason)
{
    switch (reason) {
    case SleepReason::machineSleep:
        return "sleep";
    case SleepReason::sessionLocked:
        return "lock";
    case SleepReason::sessionAway:
        return "session";
    case SleepReason::screenSaver:
        return "saver";
    case SleepReason::displayBlanked:
        return "blanking";
    }
    return "?";
}

// Which reasons begin, in which order, and in which order they end.
struct Orders {
    std::vector<SleepReason> begin;
    std::vector<SleepReason> end;
};

std::string caseName(const Orders& orders)
{
    std::string name;
    for (const SleepReason reason : orders.begin)
        name += nameOf(reason) + std::string("_");
    name += "then";
    for (const SleepReason reason : orders.end)
        name += std::string("_") + nameOf(reason);
    return name;
}

void PrintTo(const Orders& orders, std::ostream* out) { *out << caseName(orders); }

// Sleep, the screen saver and the X server's blanking: every order they can
// begin in, each with every order they can end in.
std::vector<Orders> everyOrder()
{
    std::vector<SleepReason> begin {SleepReason::machineSleep, SleepReason::screenSaver, SleepReason::displayBlanked};
    std::vector<Orders> all;
    do {
        std::vector<SleepReason> end = begin;
        std::sort(end.begin(), end.end());
        do
            all.push_back({begin, end});
        while (std::next_permutation(end.begin(), end.end()));
    } while (std::next_permutation(begin.begin(), begin.end()));
    return all;
}

class EveryOrder : public ::testing::TestWithParam<Orders> {};

TEST_P(EveryOrder, pausesAtTheFirstAndWakesAfterTheLast)
{
    const Orders& orders = GetParam();
    std::vector<std::string> heard;
    SleepReasons reasons([&] { heard.push_back("sleep"); }, [&] { heard.push_back("wake"); });
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < orders.begin.size(); ++i) {
        reasons.begin(orders.begin[i]);
        // A source that says so twice changes nothing.
        reasons.begin(orders.begin[i]);
        if (i == 0)
            expected.push_back("sleep");
        EXPECT_EQ(heard, expected) << "after " << nameOf(orders.begin[i]) << " began";
        EXPECT_TRUE(reasons.asleep());
    }
    for (std::size_t i = 0; i < orders.end.size(); ++i) {
        reasons.end(orders.end[i]);
        reasons.end(orders.end[i]);
        if (i + 1 == orders.end.size())
            expected.push_back("wake");
        EXPECT_EQ(heard, expected) << "after " << nameOf(orders.end[i]) << " ended";
        EXPECT_EQ(reasons.asleep(), i + 1 < orders.end.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, EveryOrder, ::testing::ValuesIn(everyOrder()),
    [](const auto& info) { return caseName(info.param); });

// Reasons that come and go while others hold, as a night goes: the machine
// sleeps behind the screen saver, wakes while it still shows, the session is
// locked and left before the saver ends and unlocked while still behind
// another, and an end that nothing began (a source that
// was blanked before the app listened) is no news.
TEST(SleepReasons, overlappingReasonsWakeOnlyWhenNoneHolds)
{
    std::vector<std::string> heard;
    SleepReasons reasons([&] { heard.push_back("sleep"); }, [&] { heard.push_back("wake"); });
    reasons.end(SleepReason::displayBlanked);
    EXPECT_TRUE(heard.empty());
    reasons.begin(SleepReason::screenSaver);
    reasons.begin(SleepReason::machineSleep);
    reasons.end(SleepReason::machineSleep);
    reasons.begin(SleepReason::sessionLocked);
    reasons.begin(SleepReason::sessionAway);
    reasons.end(SleepReason::screenSaver);
    reasons.end(SleepReason::sessionLocked);
    EXPECT_EQ(heard, (std::vector<std::string> {"sleep"}));
    reasons.end(SleepReason::sessionAway);
    reasons.begin(SleepReason::displayBlanked);
    reasons.end(SleepReason::displayBlanked);
    EXPECT_EQ(heard, (std::vector<std::string> {"sleep", "wake", "sleep", "wake"}));
}

} // namespace
} // namespace pellowmar
