// A stage the overlay panel could not draw: the panel hid it, and the model
// says paused with the reason, in its state, the status menu's title and
// line and the home page's action bar, until a way to the screen works again
// (the next placement, a resume, a compositing manager that starts), alone
// or together with the other pauses (a cover, the session away).
#include "model/model-state.h"
#include "stage/stage-player.h"
#include "tests/model/locate-desk.h"
#include "tests/support/text-rows.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pellowmar {
namespace {

constexpr const char* failedLine = "桌面无法显示出演，出演已暂停";
constexpr const char* coveredLine = "小组件被遮挡，出演已暂停";
constexpr const char* playingLine = "出演正在桌面上演出";

class DrawingFailure : public test::LocatedDesk {
protected:
    bool stageRuns() const { return model->desktop().isPlaying() && model->desktop().isSystemActive(); }

    // The stage plays and the app says so everywhere.
    void expectPlaying(const std::string& when)
    {
        const ModelState& s = model->state();
        EXPECT_FALSE(s.overlayFailed) << when;
        EXPECT_TRUE(stageRuns()) << when;
        EXPECT_TRUE(desk.overlay->visible) << when;
        EXPECT_EQ(model->statusTitle().toStdString(), "pellowmar · 演出中") << when;
        EXPECT_EQ(model->statusLine().toStdString(), playingLine) << when;
    }

    // The stage is still and hidden, and the app says paused with `line`.
    void expectPaused(const std::string& line, const std::string& when)
    {
        EXPECT_FALSE(stageRuns()) << when;
        EXPECT_FALSE(desk.overlay->visible) << when;
        EXPECT_EQ(model->statusTitle().toStdString(), "pellowmar · 已暂停") << when;
        EXPECT_EQ(model->statusLine().toStdString(), line) << when;
    }
};

TEST_F(DrawingFailure, saysPausedWithItsReasonInEveryLanguage)
{
    desk.overlay->failDrawing();
    EXPECT_TRUE(model->state().overlayFailed);
    expectPaused(failedLine, "after the failure");
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(failedLine), std::vector<std::string> {});
}

// Nothing but the ways back shows the stage again: following goes on at its
// pace without trying, and the panel laid anew on a display change stays
// hidden.
TEST_F(DrawingFailure, staysPausedWhileFollowingGoesOn)
{
    desk.overlay->failDrawing();
    const int queries = desk.windowQueries;
    const int fronts = desk.overlay->fronts;
    for (int second = 0; second < 60; second += 5) {
        wait(5);
        expectPaused(failedLine, std::to_string(second + 5) + " s after the failure");
    }
    EXPECT_GE(desk.windowQueries - queries, 12);
    model->refitOverlay();
    expectPaused(failedLine, "after a display change");
    EXPECT_EQ(desk.overlay->fronts, fronts);
    EXPECT_TRUE(model->state().overlayFailed);
}

enum class Way { placement, placementAfterAMove, resume, blending };

struct WayBack {
    const char* name;
    Way way;
};

void PrintTo(const WayBack& way, std::ostream* out) { *out << way.name; }

class WaysBack : public DrawingFailure, public ::testing::WithParamInterface<WayBack> {};

// A failure that comes and goes, three times over: each time the way back
// shows the panel again, the stage plays and the app says so.
TEST_P(WaysBack, playAgainAndSaySo)
{
    for (int round = 1; round <= 3; ++round) {
        const std::string when = "round " + std::to_string(round);
        desk.overlay->failDrawing();
        expectPaused(failedLine, when + ", failed");
        wait(5);
        const int fronts = desk.overlay->fronts;
        switch (GetParam().way) {
        case Way::placement:
            model->relocate();
            break;
        case Way::placementAfterAMove:
            // Seen at the next look, and located again once they stood still.
            desk.shiftX += 30;
            wait(5);
            wait(1);
            break;
        case Way::resume:
            model->setLive(false);
            model->setLive(true);
            break;
        case Way::blending:
            desk.overlay->startBlending();
            break;
        }
        ASSERT_TRUE(desk.settled(*model));
        expectPlaying(when + ", back");
        EXPECT_GT(desk.overlay->fronts, fronts) << when;
        wait(5);
        expectPlaying(when + ", a look later");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysBack,
    ::testing::Values(WayBack {"theNextPlacement", Way::placement},
        WayBack {"thePlacementAfterTheWidgetsMoved", Way::placementAfterAMove}, WayBack {"aResume", Way::resume},
        WayBack {"aCompositingManagerThatStarts", Way::blending}),
    [](const auto& info) { return std::string(info.param.name); });

// What happens to the desktop and the panel, one at a time.
enum class Event { drawingFails, covered, uncovered, sessionAway, sessionBack, blending, resumed };

struct Step {
    Event event;
    // Whether the stage plays after it, and the status line a person reads
    // then (none while the session is away, where nobody reads it).
    bool playing;
    const char* line = nullptr;
};

struct PauseOrder {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const PauseOrder& order, std::ostream* out) { *out << order.name; }

class WithOtherPauses : public DrawingFailure, public ::testing::WithParamInterface<PauseOrder> {};

// Each pause holds until its own end: the end of a cover or of the session
// away does not play a stage the panel could not draw, and a way to the
// screen that works again does not play a stage still covered or away.
TEST_P(WithOtherPauses, playOnlyOnceNoneHolds)
{
    const std::vector<Step>& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        switch (step.event) {
        case Event::drawingFails:
            desk.overlay->failDrawing();
            break;
        case Event::covered:
            desk.covered = true;
            wait(5);
            break;
        case Event::uncovered:
            desk.covered = false;
            wait(1);
            break;
        case Event::sessionAway:
            model->suspendForSystemSleep();
            break;
        case Event::sessionBack:
            model->systemDidBecomeActive();
            break;
        case Event::blending:
            desk.overlay->startBlending();
            break;
        case Event::resumed:
            model->setLive(false);
            model->setLive(true);
            break;
        }
        ASSERT_TRUE(desk.settled(*model));
        const std::string when = "after step " + std::to_string(i + 1);
        if (!step.line) {
            EXPECT_FALSE(stageRuns()) << when;
            EXPECT_FALSE(desk.overlay->visible) << when;
        } else if (step.playing) {
            expectPlaying(when);
        } else {
            expectPaused(step.line, when);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, WithOtherPauses,
    ::testing::Values(
        PauseOrder {"failedThenCoveredAndUncovered",
            {{Event::drawingFails, false, failedLine}, {Event::covered, false, coveredLine},
                {Event::uncovered, false, failedLine}, {Event::blending, true, playingLine}}},
        PauseOrder {"failedThenCoveredThenBlendedUnderTheCover",
            {{Event::drawingFails, false, failedLine}, {Event::covered, false, coveredLine},
                {Event::blending, false, coveredLine}, {Event::uncovered, true, playingLine}}},
        // Told of the failure only once the cover was seen: both at once.
        PauseOrder {"coveredThenFailed",
            {{Event::covered, false, coveredLine}, {Event::drawingFails, false, coveredLine},
                {Event::uncovered, false, failedLine}, {Event::resumed, true, playingLine}}},
        PauseOrder {"failedThenAwayAndBack",
            {{Event::drawingFails, false, failedLine}, {Event::sessionAway, false},
                {Event::sessionBack, false, failedLine}, {Event::blending, true, playingLine}}},
        PauseOrder {"failedThenAwayThenBlendedWhileAway",
            {{Event::drawingFails, false, failedLine}, {Event::sessionAway, false}, {Event::blending, false},
                {Event::sessionBack, true, playingLine}}},
        PauseOrder {"awayThenFailed",
            {{Event::sessionAway, false}, {Event::drawingFails, false}, {Event::sessionBack, false, failedLine},
                {Event::resumed, true, playingLine}}},
        // A failure comes and goes under a cover that stays.
        PauseOrder {"failedAndBlendedWhileCovered",
            {{Event::covered, false, coveredLine}, {Event::drawingFails, false, coveredLine},
                {Event::blending, false, coveredLine}, {Event::uncovered, true, playingLine},
                {Event::drawingFails, false, failedLine}, {Event::resumed, true, playingLine}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
