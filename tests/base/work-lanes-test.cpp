// Work handed to lanes of threads: every piece once, side by side, the first
// failure back to the caller after every lane has ended, and the caller's
// cancellation in every lane.
#include "base/work-lanes.h"

#include "base/async-cancellation.h"
#include "base/work-cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <vector>

namespace pellowmar {
namespace {

TEST(WorkLanes, RunEveryPieceOnceSideBySide)
{
    std::vector<std::atomic<int>> runs(200);
    // The first two pieces each wait for the other: only lanes that run at
    // once get past them.
    std::latch both(2);
    runInLanes(runs.size(), 4, [&](std::size_t i) {
        if (i < 2)
            both.arrive_and_wait();
        ++runs[i];
    });
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;

    int alone = 0;
    runInLanes(3, 1, [&](std::size_t) { ++alone; });
    EXPECT_EQ(alone, 3);
    runInLanes(0, 4, [](std::size_t) { FAIL() << "no piece to run"; });
}

TEST(WorkLanes, HandTheFirstFailureBackOnceEveryLaneHasEnded)
{
    std::atomic<int> running {0};
    std::atomic<std::size_t> largest {0};
    try {
        runInLanes(1000, 3, [&](std::size_t i) {
            ++running;
            std::size_t seen = largest.load();
            while (i > seen && !largest.compare_exchange_weak(seen, i)) { }
            if (i == 5) {
                --running;
                throw std::runtime_error("piece 5");
            }
            --running;
        });
        ADD_FAILURE() << "the failure was not handed back";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "piece 5");
    }
    EXPECT_EQ(running.load(), 0) << "a lane still runs";
    EXPECT_LT(largest.load(), 1000u);
}

TEST(WorkLanes, RunInTheCallersCancellation)
{
    CancellationSource source;
    source.cancel();
    const WorkCancellationScope scope(source.token());
    std::atomic<int> unnoticed {0};
    EXPECT_THROW(runInLanes(16, 4,
                     [&](std::size_t) {
                         throwIfWorkCancelled();
                         ++unnoticed;
                     }),
        CancelledError);
    EXPECT_EQ(unnoticed.load(), 0);
}

} // namespace
} // namespace pellowmar
