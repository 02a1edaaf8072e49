/*
 * Checks TransferPace::behindAfter, which turns a count of received bytes into the second after
 * which a transfer is behind; every case fits a default pace of a 30 s allowance plus the received
 * bytes at 16 KiB/s.
 */
#include "content-store/transfer-pace.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace pellowmar;

namespace {

constexpr double floorRate = 16 * 1024;

// A transfer of two minutes in ticks of a second: the bytes that arrive in
// each second, and the first second at whose end it has fallen behind.
std::optional<int> firstSecondBehind(const std::function<double(int)>& bytesInSecond)
{
    const TransferPace pace;
    double received = 0;
    for (int second = 1; second <= 120; ++second) {
        received += bytesInSecond(second);
        // Arriving bytes move the deadline later, so only the elapsed second passing it counts as
        // behind.
        if (second > pace.behindAfter(std::int64_t(received)))
            return second;
    }
    return std::nullopt;
}

} // namespace

TEST(TransferPace, ATransferKeepsUpWithTheFloorAfterItsAllowance)
{
    // At half the floor, s seconds bring 8 KiB times s and a deadline of 30 + s/2, first passed at
    // 61; 256 KiB at once earn 16 s, so the stall is behind at 47.
    const struct {
        const char* what;
        std::function<double(int)> bytesInSecond;
        std::optional<int> behind;
    } cases[] = {
        {"steady just above the floor", [](int) { return floorRate * 1.01; }, std::nullopt},
        {"at half the floor, behind once the allowance is used up twice over", [](int) { return floorRate / 2; }, 61},
        {"nothing at all, behind when the allowance ends", [](int) { return 0.0; }, 31},
        {"a trickle of a byte a second", [](int) { return 1.0; }, 31},
        {"256 KiB at once, then a stall: 16 seconds at the floor more", [](int s) { return s == 1 ? 256 * 1024.0 : 0; },
            47},
        {"a stall inside the allowance, then above the floor", [](int s) { return s <= 25 ? 0 : floorRate * 6; },
            std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstSecondBehind(c.bytesInSecond), c.behind) << c.what;
}

TEST(TransferPace, AListedSizeHasArrivedWithinTheAllowanceAndTheSizeAtTheFloor)
{
    const TransferPace pace;
    const std::int64_t size = 480 * 1024;
    // 30 s of allowance plus 480 KiB at 16 KiB/s, another 30 s.
    EXPECT_DOUBLE_EQ(pace.behindAfter(size), 60);
    EXPECT_LT(pace.behindAfter(size - 1), 60) << "a byte short of the file is behind by then";
}
