/*
 * Tests StagePlayer against a fake clock and a synthetic choreography whose section lengths fix
 * every round time. advance moves the clock and calls update, which is how each test makes time
 * pass. The tests cover round position, pause and suspension, rests and the rest timer, the
 * catch-up limit per update, rounds with no length, stage changes and view registration. Grid and
 * measured stage geometry are checked last.
 */
#include "stage/stage-geometry.h"
#include "stage/stage-player.h"
#include "tests/stage/stage-player-fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pellowmar {
namespace {

using test::FakeStageClock;
using test::SectionChoreography;

// On a 2 x 2 stage the synthetic round has: entrance [0, 2), acts and
// returning (the loop) [2, 7), exit [7, 10).
constexpr double loopStart = 2;
// The loop is 4 acts of 1 s plus 1 s of returning, 2 + 5 = 7; the 3 s exit then brings the plan to
// 10.
constexpr double loopEnd = 7;
constexpr double planEnd = 10;

DesktopComposition composition(int rows = 2, int columns = 2)
{
    // One scene per cell, numbered from 101, e.g. 101 to 104 on a 2 x 2 grid.
    DesktopComposition c;
    c.performer = "mira";
    c.grid = {rows, columns};
    for (int i = 0; i < rows * columns; ++i)
        c.scenes.push_back(101 + i);
    return c;
}

struct PlayerFixture : ::testing::Test {
    std::shared_ptr<FakeStageClock> clock = std::make_shared<FakeStageClock>();
    StageTimeline timeline;
    SectionChoreography sections;
    // built counts how often the player asked for a choreography; restChanges records each rest
    // callback in order.
    int built = 0;
    std::vector<bool> restChanges;
    std::unique_ptr<StagePlayer> player;

    void SetUp() override { player = make(composition()); }

    std::unique_ptr<StagePlayer> make(DesktopComposition c)
    {
        auto p = std::make_unique<StagePlayer>(std::move(c), nullptr, HeroMaterials {}, std::map<std::string, HeroMaterials> {},
            clock,
            [this](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) {
                ++built;
                // The player gets a copy of sections, so changing sections affects only
                // choreographies built later.
                return std::make_shared<SectionChoreography>(sections);
            },
            &timeline);
        p->setOnRestChange([this](bool resting) { restChanges.push_back(resting); });
        return p;
    }

    void advance(double seconds)
    {
        clock->time += seconds;
        player->update();
    }
};

TEST_F(PlayerFixture, NewPlayerStandsAtTheEntranceWithoutReportingARestChange)
{
    player->update();
    EXPECT_EQ(player->roundPosition(), 0.0);
    EXPECT_FALSE(player->hasRestTimer());
    EXPECT_TRUE(restChanges.empty());
    // 95.12 is 0.58 x 164, the same factor as 0.58 x 120 in the setStage test.
    EXPECT_NEAR(player->characterSize(), 95.12, 1e-9);
    // Without a rest the round length is the entrance plus the loop, 7 s; the exit is not
    // included.
    EXPECT_EQ(player->roundDuration(), loopEnd);
}

TEST_F(PlayerFixture, PauseAndSuspensionFreezeThePlayClock)
{
    player->setPlaying(true, false);
    advance(3);
    player->setPlaying(false, false);
    advance(600);
    // Only the 3 s played count; the 600 s paused do not.
    EXPECT_EQ(player->roundPosition(), 3.0);
    player->setPlaying(true, false);
    advance(0.5);
    EXPECT_EQ(player->roundPosition(), 3.5);

    // Suspending twice acts once; waking twice too.
    player->setSuspended(true);
    advance(100);
    player->setSuspended(true);
    advance(100);
    player->setSuspended(false);
    player->setSuspended(false);
    advance(0.5);
    // 3.5 + 0.5 = 4.0: both 100 s spells of suspension are left out.
    EXPECT_EQ(player->roundPosition(), 4.0);
    EXPECT_FALSE(player->hasRestTimer());
}

TEST_F(PlayerFixture, RoundsWithARestEnterPlayExitAndRest)
{
    player->setRestInterval(60);
    player->restartRound();
    player->setPlaying(true, false);
    advance(planEnd - 0.001);
    EXPECT_NEAR(*player->roundPosition(), planEnd - 0.001, 1e-9);
    advance(0.001);
    EXPECT_FALSE(player->roundPosition());
    EXPECT_EQ(restChanges, std::vector<bool>({true}));
    // The timer is armed for the 60 s rest plus 0.01 s.
    EXPECT_NEAR(*clock->armedDelay(), 60.01, 1e-9);
    advance(59.99);
    // With 0.01 s of rest left, the timer is still armed for the 0.05 s floor.
    EXPECT_NEAR(*clock->armedDelay(), 0.05, 1e-9) << "never sooner than 0.05 s";
    EXPECT_NEAR(*player->timeUntilNextRound(), 0.01, 1e-9);

    // The timer's wake-up starts the next round, which enters again.
    clock->fireArmed();
    EXPECT_EQ(player->round(), 1);
    ASSERT_TRUE(player->roundPosition());
    EXPECT_LT(*player->roundPosition(), 0.1);
    EXPECT_EQ(restChanges, std::vector<bool>({true, false}));
    EXPECT_FALSE(player->hasRestTimer());
}

TEST_F(PlayerFixture, AVeryLongRestArmsTheTimerForADayAtATime)
{
    for (const double rest : {3 * 86400.0, 1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(rest);
        player = make(composition());
        player->setRestInterval(rest);
        player->restartRound();
        player->setPlaying(true, false);
        advance(planEnd);
        ASSERT_TRUE(player->isResting());
        // For 3 days, 1e300 and infinity alike, the timer is capped at maxRestTimerDelay.
        EXPECT_EQ(*clock->armedDelay(), StagePlayer::maxRestTimerDelay);
        // Firing early only re-arms for what is left of the rest.
        clock->fireArmed();
        EXPECT_TRUE(player->isResting());
        EXPECT_EQ(player->round(), 0);
        // After firing a day in, the re-armed delay is the remaining rest plus 0.01 s, capped; 3
        // days leaves 2 days, which still hits the cap.
        EXPECT_EQ(*clock->armedDelay(), std::min(rest - 86400 + 0.01, StagePlayer::maxRestTimerDelay));
    }
}

TEST_F(PlayerFixture, ChangingTheRestIntervalTakesEffectAtTheNextRound)
{
    player->setPlaying(true, false);
    // At 8 s the first round has ended at 7, and round 1 starts at the loop start, so it is 2 + 1
    // = 3 s in.
    advance(loopEnd + 1); // the entrance round is over: the loop repeats
    EXPECT_EQ(player->round(), 1);
    EXPECT_EQ(player->roundPosition(), loopStart + 1);

    player->setRestInterval(60);
    // Four more seconds end round 1 at clock 12; round 2 starts at position 2 and now runs through
    // the exit because a rest is set.
    advance(loopEnd - loopStart - 1); // the next round runs from the loop start to the end
    EXPECT_EQ(player->round(), 2);
    EXPECT_EQ(player->roundPosition(), loopStart);
    // 8 s takes round 2 from 2 to 10, the plan's end, and the 60 s rest begins.
    advance(planEnd - loopStart);
    EXPECT_FALSE(player->roundPosition());
    EXPECT_EQ(player->timeUntilNextRound(), 60.0);

    // Back to no rests during the rest: the next round is counted from the end
    // of the last window and is joined part-way through its entrance.
    advance(1);
    player->setRestInterval(0);
    player->update();
    EXPECT_EQ(player->round(), 3);
    // One second into the rest, with the rest now 0, round 3 is joined 1 s into its entrance.
    EXPECT_EQ(player->roundPosition(), 1.0);
}

TEST_F(PlayerFixture, OneUpdateAdvancesAtMostAThousandRounds)
{
    player->setPlaying(true, false);
    // 1e6 s covers far more rounds than one update may advance.
    advance(planEnd * 1e5);
    EXPECT_EQ(player->round(), StagePlayer::maxAdvancesPerUpdate);
    player->update();
    EXPECT_EQ(player->round(), 2 * StagePlayer::maxAdvancesPerUpdate);
}

TEST_F(PlayerFixture, ARoundWithoutLengthRestsForEverWithoutArmingATimer)
{
    // The fault this guards against: a zero span re-armed the rest timer every
    // 0.05 s for ever.
    for (const bool withChoreography : {true, false}) {
        SCOPED_TRACE(withChoreography);
        StageTimeline own;
        // Every section has zero length, and the builder returns either this choreography or none.
        sections.entrance_ = sections.act_ = sections.returning_ = sections.exit_ = 0;
        auto p = std::make_unique<StagePlayer>(composition(), nullptr, HeroMaterials {},
            std::map<std::string, HeroMaterials> {}, clock,
            [&](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) -> std::shared_ptr<const Choreography> {
                if (!withChoreography)
                    return nullptr;
                return std::make_shared<SectionChoreography>(sections);
            },
            &own);
        p->setPlaying(true, false);
        clock->time += 100;
        p->update();
        EXPECT_TRUE(p->isResting());
        EXPECT_EQ(p->round(), 0);
        EXPECT_FALSE(p->hasRestTimer());
        EXPECT_FALSE(clock->armedDelay());
    }
}

TEST_F(PlayerFixture, ResumingWhileRestingRestartsOnlyWhenAsked)
{
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart);
        player = make(composition());
        player->setRestInterval(60);
        player->restartRound();
        player->setPlaying(true, false);
        // 20 s into a 60 s rest when paused.
        advance(planEnd + 20);
        player->setPlaying(false, false);
        EXPECT_FALSE(player->hasRestTimer()) << "no timer while paused";
        advance(1000);
        player->setPlaying(true, restart);
        if (restart) {
            EXPECT_EQ(player->roundPosition(), 0.0);
        } else {
            EXPECT_FALSE(player->roundPosition());
            // The 1000 s paused do not count, so 40 s of rest remain and the timer gets 40.01 s.
            EXPECT_NEAR(*player->timeUntilNextRound(), 40, 1e-9);
            EXPECT_NEAR(*clock->armedDelay(), 40.01, 1e-9);
        }
    }
}

TEST_F(PlayerFixture, SetStageStartsAFreshRoundOnTheNewGeometry)
{
    player->setPlaying(true, false);
    advance(30);
    ASSERT_GT(player->round(), 0);
    const int before = built;

    std::vector<Rect> frames {{100, 100, 120, 120}, {230, 100, 120, 120}, {360, 100, 120, 120}};
    // Three measured 120-pixel frames in one row, routed left to right.
    player->setStage(composition(1, 3), measuredStageGeometry({1, 3}, frames, {0, 1, 2}));
    EXPECT_EQ(player->round(), 0);
    EXPECT_EQ(player->roundPosition(), 0.0);
    EXPECT_NEAR(player->characterSize(), 0.58 * 120, 1e-9);
    player->plan();
    EXPECT_EQ(built, before + 1);
    // Frames are shifted so their union starts at the origin: x 360 - 100 = 260, y 0.
    EXPECT_EQ(player->geometry().rects.at(2), Rect(260, 0, 120, 120));

    player->setStage(composition(2, 2));
    // Without a geometry, setStage falls back to the default one for the grid.
    EXPECT_EQ(player->geometry(), defaultStageGeometry({2, 2}));
}

// Counts its wake-ups in a counter that outlives it; may register another
// view or release one while woken.
struct CountingView : StagePlayerView {
    std::shared_ptr<int> refreshes = std::make_shared<int>(0);
    std::function<void()> onRefresh;
    void refreshDisplayLink() override
    {
        ++*refreshes;
        if (onRefresh)
            onRefresh();
    }
};

TEST_F(PlayerFixture, ReleasedViewsAreDroppedAndNeverWoken)
{
    auto first = std::make_shared<CountingView>();
    auto second = std::make_shared<CountingView>();
    player->registerView(first);
    player->registerView(second);
    EXPECT_EQ(player->viewCount(), 2u);
    const std::shared_ptr<int> firstWoken = first->refreshes;
    first.reset();
    player->update();
    EXPECT_EQ(*firstWoken, 0);
    EXPECT_EQ(*second->refreshes, 1);
    // The released view stays counted until the next registration prunes it.
    EXPECT_EQ(player->viewCount(), 2u) << "dropped at the next registration, not before";
    auto third = std::make_shared<CountingView>();
    player->registerView(third);
    EXPECT_EQ(player->viewCount(), 2u);

    // A view that, while being woken, registers a new view and releases the
    // one after it: the released view is not woken, the new one not yet.
    auto fourth = std::make_shared<CountingView>();
    const std::shared_ptr<int> thirdWoken = third->refreshes;
    // During the wake-up, fourth is added and third is released; third is skipped and fourth waits
    // for the next update.
    second->onRefresh = [&] {
        player->registerView(fourth);
        third.reset();
    };
    player->update();
    EXPECT_EQ(*second->refreshes, 2);
    EXPECT_EQ(*thirdWoken, 0);
    EXPECT_EQ(*fourth->refreshes, 0);
    second->onRefresh = nullptr;
    player->update();
    EXPECT_EQ(*fourth->refreshes, 1);
    // The 3 counted are second, the released third and fourth.
    EXPECT_EQ(player->viewCount(), 3u) << "the released view is still listed until the next registration";
}

TEST(StageGeometryConstruction, DefaultGridAndMeasuredFrames)
{
    const StageGeometry grid = stageGeometryGrid(2, 3, 164, 16);
    // Cells step by 164 + 16 = 180, so in a 2-row grid row 0 sits at y 180 and column 2 at x 360.
    EXPECT_EQ(grid.rects.at(0), Rect(0, 180, 164, 164)) << "row 0 is the top row";
    EXPECT_EQ(grid.rects.at(5), Rect(360, 0, 164, 164));
    EXPECT_EQ(grid.order, std::vector<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_NEAR(grid.characterSize(), 95.12, 1e-9);

    // Measured on screen (y down) with uneven sizes: the top frame ends up
    // highest, the union's bottom-left corner at the origin.
    const StageGeometry measured =
        measuredStageGeometry({2, 1}, {{50, 10, 100, 80}, {40, 100, 120, 90}}, {1, 0});
    // The union spans x 40 and screen y 10 to 190; frame 0 becomes x 50 - 40 = 10 and y 190 - (10
    // + 80) = 100, and frame 1 becomes 0 and 190 - 190 = 0.
    EXPECT_EQ(measured.rects.at(0), Rect(10, 100, 100, 80));
    EXPECT_EQ(measured.rects.at(1), Rect(0, 0, 120, 90));
    EXPECT_EQ(measured.order, std::vector<int>({1, 0}));
}

} // namespace
} // namespace pellowmar
