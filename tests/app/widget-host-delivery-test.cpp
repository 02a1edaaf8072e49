// The delivery of a request to the widget host: every way it ends, over a
// host and a clock of the test's own (each pause moves the clock on), and
// once on the real clock.
#include "app/widget-host-delivery.h"

#include "base/async-cancellation.h"
#include "base/async-sleep.h"
#include "platform/widget-center-error.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <ostream>
#include <variant>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = WidgetCenterError::Kind;

// One answer of the host: taken, or why not.
struct Taken { };
using Reply = std::variant<Taken, Kind>;

struct DeliveryCase {
    std::string name;
    // The host's replies in turn; the last one repeats.
    std::vector<Reply> replies;
    // None: delivered; else the error it ends with.
    std::optional<Kind> error;
    int asked = 0;
    int hostsStarted = 0;
    // The pauses it made, in order.
    std::vector<std::chrono::milliseconds> pauses;
};

void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.name; }

constexpr auto startTime = 1s;

struct ScriptedHost {
    explicit ScriptedHost(std::vector<Reply> script)
        : replies(script.begin(), script.end())
    {
    }

    RequestDelivery delivery()
    {
        RequestDelivery delivery;
        delivery.ask = [this]() -> QCoro::Task<Json> {
            ++asked;
            const Reply reply = replies.front();
            if (replies.size() > 1)
                replies.pop_front();
            if (const Kind* kind = std::get_if<Kind>(&reply))
                throw WidgetCenterError(*kind);
            co_return Json {{"ok", true}};
        };
        delivery.startHost = [this] { ++started; };
        delivery.pause = [this](std::chrono::milliseconds pause) -> QCoro::Task<> {
            pauses.push_back(pause);
            now += pause;
            co_return;
        };
        delivery.now = [this] { return now; };
        delivery.startTime = startTime;
        return delivery;
    }

    std::deque<Reply> replies;
    Clock::time_point now {};
    int asked = 0;
    int started = 0;
    std::vector<std::chrono::milliseconds> pauses;
};

class RequestDeliveryTest : public testing::TestWithParam<DeliveryCase> { };

TEST_P(RequestDeliveryTest, EndsAsTheHostAnswers)
{
    const DeliveryCase& c = GetParam();
    ScriptedHost host(c.replies);
    std::optional<Kind> error;
    try {
        EXPECT_EQ(test::runTask(deliverRequest(host.delivery())), (Json {{"ok", true}}));
    } catch (const WidgetCenterError& failure) {
        error = failure.kind();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(host.asked, c.asked);
    EXPECT_EQ(host.started, c.hostsStarted);
    EXPECT_EQ(host.pauses, c.pauses);
}

const Reply taken = Taken {};
const std::vector<std::chrono::milliseconds> tenListens(10, 100ms);

INSTANTIATE_TEST_SUITE_P(Hosts, RequestDeliveryTest,
    testing::Values(DeliveryCase {"taken at once", {taken}, std::nullopt, 1, 0, {}},
        DeliveryCase {"a host that listens after two looks", {Kind::hostNotRunning, Kind::hostNotRunning, taken},
            std::nullopt, 3, 1, {100ms, 100ms}},
        // A second of start time, looked at every tenth of a second.
        DeliveryCase {"a host that never listens", {Kind::hostNotRunning}, Kind::hostNotRunning, 11, 1, tenListens},
        // The line came after the host's second (the sender was busy): sent
        // again, with more time between the tries.
        DeliveryCase {"refused twice, then taken", {Kind::refused, Kind::refused, taken}, std::nullopt, 3, 0,
            {250ms, 500ms}},
        DeliveryCase {"a busy host that answers the third time", {Kind::noAnswer, Kind::unreadableAnswer, taken},
            std::nullopt, 3, 0, {250ms, 500ms}},
        DeliveryCase {"always refused", {Kind::refused}, Kind::refused, 4, 0, {250ms, 500ms, 1000ms}},
        // It ended after it refused: another is started, and the tries go on.
        DeliveryCase {"a host that refuses and ends", {Kind::refused, Kind::hostNotRunning, taken}, std::nullopt, 3,
            1, {250ms, 500ms}},
        DeliveryCase {"a host that refuses and never comes back", {Kind::refused, Kind::hostNotRunning},
            Kind::hostNotRunning, 4, 1, {250ms, 500ms, 1000ms}}),
    [](const testing::TestParamInfo<DeliveryCase>& info) {
        std::string name;
        for (const char ch : info.param.name)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(RequestDeliveryCancelled, EndsWithTheCancellation)
{
    ScriptedHost host({Kind::refused});
    RequestDelivery delivery = host.delivery();
    delivery.pause = [](std::chrono::milliseconds) -> QCoro::Task<> {
        throw CancelledError();
        co_return;
    };
    EXPECT_THROW(test::runTask(deliverRequest(std::move(delivery))), CancelledError);
    EXPECT_EQ(host.asked, 1);
}

TEST(RequestDeliveryOnTheRealClock, IsSentAgainAfterItsPauses)
{
    // The pauses run on the event loop, which is there before the first.
    test::coreApplication();
    ScriptedHost host({Kind::refused, Kind::noAnswer, taken});
    RequestDelivery delivery = host.delivery();
    delivery.pause = [](std::chrono::milliseconds pause) { return sleepFor({}, pause); };
    delivery.now = &Clock::now;
    delivery.firstPause = 100ms;
    const auto began = Clock::now();
    EXPECT_EQ(test::runTask(deliverRequest(std::move(delivery))), (Json {{"ok", true}}));
    EXPECT_GE(Clock::now() - began, 300ms);
    EXPECT_EQ(host.asked, 3);
}

} // namespace
} // namespace pellowmar
