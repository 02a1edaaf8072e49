// The gate of the costliest decodes: what fits beside the passes out is let
// in, in the order the callers came, and a wait ends when the room comes or
// the work it runs in is cancelled. Each waiter runs on a thread of its own
// and is seen waiting by the gate's count, never by how long it took.
#include "content/decode-memory-gate.h"

#include "base/async-cancellation.h"
#include "base/work-cancellation.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

namespace pellowmar {
namespace {

// A caller on a thread of its own that enters the gate for `bytes` inside
// `token`'s work, holds its pass until let go and tells how its wait ended.
class Caller {
public:
    Caller(DecodeMemoryGate& gate, std::int64_t bytes, CancellationToken token = {})
        : thread_([this, &gate, bytes, token] {
            const WorkCancellationScope scope(token);
            try {
                const DecodeMemoryGate::Pass pass = gate.enter(bytes);
                in_ = true;
                letGo_.get_future().wait();
            } catch (const CancelledError&) {
                cancelled_ = true;
            }
        })
    {
    }
    ~Caller()
    {
        letGo();
        thread_.join();
    }

    bool in() const { return in_; }
    bool cancelled() const { return cancelled_; }
    void letGo()
    {
        if (!let_.exchange(true))
            letGo_.set_value();
    }

private:
    std::atomic<bool> in_ {false};
    std::atomic<bool> cancelled_ {false};
    std::atomic<bool> let_ {false};
    std::promise<void> letGo_;
    std::thread thread_;
};

TEST(DecodeMemoryGate, LetsInWhatFitsInTheOrderCallersCame)
{
    DecodeMemoryGate gate(10);
    std::optional<DecodeMemoryGate::Pass> first = gate.enter(6);

    Caller large(gate, 8);
    ASSERT_TRUE(test::eventually([&] { return gate.waiting() == 1; }));
    // It would fit beside the first, but the large one came before it.
    Caller small(gate, 3);
    ASSERT_TRUE(test::eventually([&] { return gate.waiting() == 2; }));
    EXPECT_FALSE(large.in());
    EXPECT_FALSE(small.in());

    first.reset();
    ASSERT_TRUE(test::eventually([&] { return large.in(); }));
    EXPECT_EQ(gate.waiting(), 1u) << "8 and 3 do not fit in 10";
    EXPECT_FALSE(small.in());

    large.letGo();
    ASSERT_TRUE(test::eventually([&] { return small.in(); }));
    EXPECT_EQ(gate.waiting(), 0u);
    // Two that fit together are in at once.
    const DecodeMemoryGate::Pass beside = gate.enter(7);
}

TEST(DecodeMemoryGate, AWaitEndsWhenItsWorkIsCancelled)
{
    DecodeMemoryGate gate(10);
    std::optional<DecodeMemoryGate::Pass> all = gate.enter(10);
    CancellationSource source;
    Caller waiting(gate, 1, source.token());
    Caller behind(gate, 1);
    ASSERT_TRUE(test::eventually([&] { return gate.waiting() == 2; }));
    source.cancel();
    ASSERT_TRUE(test::eventually([&] { return waiting.cancelled(); }));
    EXPECT_FALSE(waiting.in());
    EXPECT_EQ(gate.waiting(), 1u) << "the one behind waits on, first now";
    EXPECT_FALSE(behind.in());

    // Work cancelled before it asks never waits.
    {
        const WorkCancellationScope scope(source.token());
        EXPECT_THROW(gate.enter(1), CancelledError);
    }
    all.reset();
    EXPECT_TRUE(test::eventually([&] { return behind.in(); }));
}

TEST(DecodeMemoryGate, TakesMoreThanItHoldsAsAllOfIt)
{
    DecodeMemoryGate gate(10);
    std::optional<DecodeMemoryGate::Pass> all = gate.enter(50);
    Caller next(gate, 1);
    ASSERT_TRUE(test::eventually([&] { return gate.waiting() == 1; }));
    all.reset();
    EXPECT_TRUE(test::eventually([&] { return next.in(); }));
}

} // namespace
} // namespace pellowmar
