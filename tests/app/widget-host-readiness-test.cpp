// The waits between the widget host's start and its widgets on the screen:
// every way each wait ends, over a clock of the test's own (each pause moves
// it on), and the wait for widgets that never show once with the real clock.
#include "app/widget-host-readiness.h"

#include "base/async-cancellation.h"
#include "base/async-sleep.h"
#include "detection/gallery-alignment-error.h"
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

// One answer of the host: whether every widget shows (none: it does not say),
// or why it did not answer.
struct Said {
    std::optional<bool> shown;
    std::optional<bool> drawn = std::nullopt;
    std::optional<std::int64_t> process = std::nullopt;
};
using Reply = std::variant<Said, Kind>;

struct WaitCase {
    std::string name;
    // The host's replies in turn; the last one repeats.
    std::vector<Reply> replies;
    // How the wait ends: the answer's "shown", or the error.
    std::variant<std::optional<bool>, Kind> outcome;
    int hostsStarted = 0;
    // How long the wait took on the test's clock, at least and at most.
    std::chrono::milliseconds atLeast {0};
    std::chrono::milliseconds atMost {0};
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

constexpr auto startTime = 30s;
constexpr auto poll = 100ms;

// The host and the clock the wait is given, scripted.
struct ScriptedHost {
    explicit ScriptedHost(std::vector<Reply> script)
        : replies(script.begin(), script.end())
    {
    }

    HostWaiting waiting()
    {
        HostWaiting waiting;
        waiting.ask = [this]() -> QCoro::Task<WidgetConfigurations> {
            ++asked;
            const Reply reply = replies.front();
            if (replies.size() > 1)
                replies.pop_front();
            if (const Kind* kind = std::get_if<Kind>(&reply))
                throw WidgetCenterError(*kind);
            WidgetConfigurations answer;
            answer.shown = std::get<Said>(reply).shown;
            answer.drawn = std::get<Said>(reply).drawn;
            answer.process = std::get<Said>(reply).process;
            co_return answer;
        };
        waiting.startHost = [this] { ++started; };
        waiting.pause = [this](std::chrono::milliseconds pause) -> QCoro::Task<> {
            now += pause;
            co_return;
        };
        waiting.now = [this] { return now; };
        waiting.startTime = startTime;
        waiting.poll = poll;
        return waiting;
    }

    std::deque<Reply> replies;
    Clock::time_point now {};
    int asked = 0;
    int started = 0;
};

class WidgetsOnceShown : public testing::TestWithParam<WaitCase> { };

TEST_P(WidgetsOnceShown, EndsAsTheHostSays)
{
    const WaitCase& c = GetParam();
    ScriptedHost host(c.replies);
    std::variant<std::optional<bool>, Kind> outcome;
    try {
        outcome = test::runTask(widgetsOnceShown(host.waiting())).shown;
    } catch (const WidgetCenterError& error) {
        outcome = error.kind();
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(host.started, c.hostsStarted);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(host.now - Clock::time_point {});
    EXPECT_GE(took, c.atLeast);
    EXPECT_LE(took, c.atMost);
}

const Reply notShown = Said {false};
const Reply shown = Said {true};
const Reply notSaid = Said {std::nullopt};

INSTANTIATE_TEST_SUITE_P(Hosts, WidgetsOnceShown,
    // The pauses between questions double, from `poll` up to a second.
    testing::Values(WaitCase {"widgets that show after three answers", {notShown, notShown, notShown, shown}, true, 0,
                        7 * poll, 7 * poll},
        WaitCase {"a host without widgets, which says they all show", {shown}, true, 0, 0ms, 0ms},
        WaitCase {"an older host, which does not say", {notSaid}, std::nullopt, 0, 0ms, 0ms},
        // Taken as they are: the check then finds the ones that show.
        WaitCase {"widgets that never show", {notShown}, false, 0, startTime, startTime + 1s},
        WaitCase {"a host that listens after two tries", {Kind::hostNotRunning, Kind::hostNotRunning, shown}, true, 1,
            2 * poll, 2 * poll},
        WaitCase {"a host that never listens", {Kind::hostNotRunning}, Kind::hostNotRunning, 1, startTime,
            startTime + poll},
        WaitCase {"a host that ends while its widgets come up", {notShown, Kind::hostNotRunning},
            Kind::hostNotRunning, 0, poll, poll},
        WaitCase {"a host that stops answering", {notShown, Kind::noAnswer}, Kind::noAnswer, 0, poll, poll},
        WaitCase {"a host that answers garbage", {Kind::unreadableAnswer}, Kind::unreadableAnswer, 0, 0ms, 0ms}),
    [](const testing::TestParamInfo<WaitCase>& info) {
        std::string name;
        for (const char ch : info.param.name)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(WidgetsOnceShownOnTheRealClock, WidgetsThatNeverShowAreTakenAsTheyAreOnceTheTimeIsOver)
{
    // The pauses run on the event loop, which is there before the first.
    test::coreApplication();
    HostWaiting waiting;
    int asked = 0;
    waiting.ask = [&asked]() -> QCoro::Task<WidgetConfigurations> {
        ++asked;
        WidgetConfigurations answer;
        answer.shown = false;
        co_return answer;
    };
    waiting.startHost = [] {};
    waiting.pause = [](std::chrono::milliseconds pause) { return sleepFor({}, pause); };
    waiting.startTime = 300ms;
    waiting.poll = 50ms;
    const auto began = Clock::now();
    EXPECT_EQ(test::runTask(widgetsOnceShown(std::move(waiting))).shown, false);
    EXPECT_GE(Clock::now() - began, 300ms);
    EXPECT_GE(asked, 2);
}

TEST(WidgetsOnceShownCancelled, EndsWithTheCancellation)
{
    ScriptedHost host({notShown});
    HostWaiting waiting = host.waiting();
    waiting.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { throw CancelledError(); co_return; };
    EXPECT_THROW(test::runTask(widgetsOnceShown(std::move(waiting))), CancelledError);
    EXPECT_EQ(host.asked, 1);
}

// A host whose widgets did not all show in its start time is not waited for
// again until it says they show: a widget whose picture never comes costs
// that time once. Another host (another process) is waited for as the first
// was.
TEST(WidgetsOnceShownOncePerHost, AHostWaitedForInVainIsTakenAsItIsUntilItsWidgetsShow)
{
    HostsWaitedFor waitedFor;
    const auto wait = [&](std::vector<Reply> replies) {
        ScriptedHost host(std::move(replies));
        HostWaiting waiting = host.waiting();
        waiting.waitedFor = &waitedFor;
        const bool shown = test::runTask(widgetsOnceShown(std::move(waiting))).shown.value();
        return std::pair(shown, host.now - Clock::time_point {});
    };
    const Reply firstNotShown = Said {false, false, 7};
    const Reply firstShown = Said {true, true, 7};
    EXPECT_GE(wait({firstNotShown}).second, startTime);
    EXPECT_EQ(wait({firstNotShown}), std::pair(false, Clock::duration {}));
    EXPECT_EQ(wait({firstShown}), std::pair(true, Clock::duration {}));
    // Its widgets showed since: a widget added later is waited for.
    EXPECT_EQ(wait({firstNotShown, firstShown}), std::pair(true, Clock::duration {poll}));

    // The host that follows it is waited for, and one that shows its widgets
    // in time is waited for again when they do not show.
    const Reply nextNotShown = Said {false, false, 8};
    const Reply nextShown = Said {true, true, 8};
    EXPECT_EQ(wait({nextNotShown, nextShown}), std::pair(true, Clock::duration {poll}));
    EXPECT_EQ(wait({nextNotShown, nextShown}), std::pair(true, Clock::duration {poll}));
}

// The wait before the scenes are compared: until the host says that every
// widget shows the picture of its current entry.
TEST(WidgetsOnceDrawn, EndsAsTheHostSaysOrWhenItsTimeIsOver)
{
    struct Case {
        std::string name;
        std::vector<Reply> replies;
        std::chrono::milliseconds took;
        int asked;
    };
    const Reply drawn = Said {true, true};
    const Reply drawing = Said {true, false};
    const std::vector<Case> cases {
        {"drawn at once", {drawn}, 0ms, 1},
        {"drawn after three answers", {drawing, drawing, drawing, drawn}, 7 * poll, 4},
        {"an older host, which does not say", {Said {true}}, 0ms, 1},
        // Compared as they are: a wrong picture is then reported.
        {"never drawn", {drawing}, 30500ms, 34},
        // The capture finds out what is on the screen.
        {"a host that is gone", {drawing, Kind::hostNotRunning}, poll, 2},
        {"a host that stops answering", {Kind::noAnswer}, 0ms, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost host(c.replies);
        test::runTask(widgetsOnceDrawn(host.waiting()));
        EXPECT_EQ(host.now - Clock::time_point {}, c.took);
        EXPECT_EQ(host.asked, c.asked);
        EXPECT_EQ(host.started, 0);
    }
}

// Widgets never drawn in the time allowed cost that time once: the host is
// not waited for again until it says they are drawn.
TEST(WidgetsOnceDrawn, AHostWaitedForInVainIsTakenAsItIsUntilItDraws)
{
    HostsWaitedFor waitedFor;
    const auto took = [&](std::vector<Reply> replies) {
        ScriptedHost host(std::move(replies));
        HostWaiting waiting = host.waiting();
        waiting.waitedFor = &waitedFor;
        test::runTask(widgetsOnceDrawn(std::move(waiting)));
        return host.now - Clock::time_point {};
    };
    const Reply drawing = Said {true, false, 7};
    const Reply drawn = Said {true, true, 7};
    EXPECT_GE(took({drawing}), startTime);
    EXPECT_EQ(took({drawing}), Clock::duration {});
    EXPECT_EQ(took({drawn}), Clock::duration {});
    EXPECT_EQ(took({drawing, drawn}), Clock::duration {poll});
    // Another host is waited for.
    EXPECT_EQ(took({Said {true, false, 8}, Said {true, true, 8}}), Clock::duration {poll});
}

// The capture that compares the scenes: once drawn; a picture that is not its
// scene's has the widgets reloaded and looked at once more, once drawn again.
TEST(CaptureOnceDrawn, ReloadsOnceForPicturesThatAreNotTheirScenes)
{
    using E = GalleryAlignmentError;
    struct Case {
        std::string name;
        std::vector<std::optional<E>> captures;
        std::optional<E> outcome;
        // What happened, in order: "drawn", "capture", "reload".
        std::vector<std::string> steps;
        bool reloadRefused = false;
    };
    const E wrong = E(E::Content {{2}});
    const std::vector<Case> cases {
        {"right at once", {std::nullopt}, std::nullopt, {"drawn", "capture"}},
        {"a lost reload, mended", {wrong, std::nullopt}, std::nullopt,
            {"drawn", "capture", "reload", "drawn", "capture"}},
        {"a picture that is really wrong", {wrong, wrong}, wrong, {"drawn", "capture", "reload", "drawn", "capture"}},
        {"covered: no reload", {E(E::Covered {})}, E(E::Covered {}), {"drawn", "capture"}},
        {"a reload the host never takes", {wrong}, std::nullopt, {"drawn", "capture", "reload"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> steps;
        std::size_t captured = 0;
        SceneCapture scenes;
        scenes.capture = [&]() -> QCoro::Task<GalleryCapture> {
            steps.push_back("capture");
            const std::optional<E> outcome = c.captures.at(captured++);
            if (outcome)
                throw *outcome;
            co_return GalleryCapture {};
        };
        scenes.drawn = [&]() -> QCoro::Task<> {
            steps.push_back("drawn");
            co_return;
        };
        scenes.reload = [&]() -> QCoro::Task<> {
            steps.push_back("reload");
            if (c.reloadRefused)
                throw WidgetCenterError(Kind::refused);
            co_return;
        };
        std::optional<E> outcome;
        bool refused = false;
        try {
            test::runTask(captureOnceDrawn(std::move(scenes)));
        } catch (const E& error) {
            outcome = error;
        } catch (const WidgetCenterError& error) {
            refused = error.kind() == Kind::refused;
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(refused, c.reloadRefused);
        EXPECT_EQ(steps, c.steps);
    }
}

// The capture of a host that does not say when its widgets show: widgets not
// on the screen yet are looked for again while the host comes up, and are
// missing as usual once it is up.
TEST(CaptureWhileHostComesUp, LooksAgainOnlyForWidgetsNotShownWhileTheHostComesUp)
{
    using E = GalleryAlignmentError;
    struct Case {
        std::string name;
        // What each capture ends with: an error, or none for the widgets found.
        std::vector<std::optional<E>> captures;
        // Whether the host is still coming up, asked after each failed capture.
        std::vector<bool> comingUp;
        bool found;
        int pauses;
    };
    const std::vector<Case> cases {
        {"missing twice while coming up, then found", {E(E::Missing {{0, 1}}), E(E::Fewer {9, 4}), std::nullopt},
            {true, true}, true, 2},
        {"missing once the host is up", {E(E::Missing {{0}})}, {false}, false, 0},
        {"covered while coming up", {E(E::Covered {})}, {true}, false, 0},
        {"fewer until the host is up", {E(E::Fewer {9, 8}), E(E::Fewer {9, 8})}, {true, false}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t captured = 0;
        std::size_t asked = 0;
        int pauses = 0;
        auto capture = [&]() -> QCoro::Task<GalleryCapture> {
            const std::optional<E> outcome = c.captures.at(captured++);
            if (outcome)
                throw *outcome;
            co_return GalleryCapture {};
        };
        auto comingUp = [&] { return c.comingUp.at(asked++); };
        auto pause = [&](std::chrono::milliseconds lookAgain) -> QCoro::Task<> {
            EXPECT_EQ(lookAgain, 500ms);
            ++pauses;
            co_return;
        };
        bool found = false;
        try {
            test::runTask(captureWhileHostComesUp(capture, comingUp, pause, 500ms));
            found = true;
        } catch (const E& error) {
            EXPECT_EQ(error, *c.captures.at(captured - 1));
        }
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(captured, c.captures.size());
    }
}

} // namespace
} // namespace pellowmar
