/*
 * Checks how buildRoundPlan drives a Choreography and how a RoundPlan and the choreography tracks
 * answer time lookups. A scripted choreography logs each hook call and appends one constant phase
 * per call. The tests can therefore read the call order, the entry layout, the loop bounds and the
 * total duration straight from the phase lengths. A refusal thrown as UnplayableRound, or geometry
 * that names absent slots, is expected to yield an empty plan. Patch, environment, prop and actor
 * tracks are tested alone and then merged into plan frames, where each applies only inside its
 * window before, during or after the loop.
 */
#include "performance/choreography.h"
#include "performance/unplayable-round.h"
#include "tests/performance/fixtures.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Each frame reports only its title and the local time it was asked for, so a lookup shows which
// entry answered and how far into it.
MotionPhase constantPhase(double duration, int slot, const std::string& title)
{
    MotionPhase phase;
    phase.duration = duration;
    phase.slot = slot;
    // The title is copied into the closure because the phase is evaluated after this function has
    // returned.
    phase.evaluate = [title](double t) {
        HeroFrame frame;
        frame.phase = title;
        frame.clipTime = t;
        return frame;
    };
    return phase;
}

// Records the driver's calls and appends one phase per call; tracks as given.
class ScriptedChoreography final : public Choreography {
public:
    // Mutable because every hook is const yet must log its call.
    mutable std::vector<std::string> calls;
    std::vector<ChoreoEnvironmentTrack> environment;
    std::vector<ChoreoActorTrack> actors;
    std::vector<ChoreoPropTrack> props;
    // When set, the first transition throws UnplayableRound, which must leave the driver with an
    // empty plan.
    bool refuse = false;

    std::vector<int> route(const StageGeometry& geometry) const override { return snakeRoute(geometry); }
    void entrance(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override
    {
        calls.push_back("entrance");
        // The exit hook logs builder.entranceFacing, and the first test expects "-1.000000" there,
        // so the -1 set here is what exit sees; std::to_string prints a double with six decimals.
        builder.facing = -1;
        builder.append(constantPhase(1.0, stage->route.front(), "entrance"));
    }
    void act(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override
    {
        calls.push_back("act " + std::to_string(i));
        builder.append(constantPhase(0.5, stage->route[static_cast<std::size_t>(i)], "act"));
    }
    void transition(int i, const RoundStagePtr& stage, RoundPlanBuilder& builder) const override
    {
        calls.push_back("transition " + std::to_string(i));
        if (refuse)
            throw UnplayableRound("refused");
        // A transition after act i lands on the next route slot, hence i + 1.
        builder.append(constantPhase(0.25, stage->route[static_cast<std::size_t>(i + 1)], "transition"));
    }
    void returning(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override
    {
        calls.push_back("returning");
        // Zero length: the return takes no time, so it and the exit start together and lookups at
        // that instant must pick the exit.
        builder.append(constantPhase(0.0, stage->returnPath.back(), "returning"));
    }
    void exit(const RoundStagePtr& stage, RoundPlanBuilder& builder) const override
    {
        calls.push_back("exit " + std::to_string(builder.entranceFacing));
        builder.append(constantPhase(1.0, stage->route.front(), "exit"));
    }
    std::vector<ChoreoEnvironmentTrack> environmentTracks(const RoundStagePtr&, const RoundPlan&) const override
    {
        calls.push_back("environment");
        return environment;
    }
    std::vector<ChoreoActorTrack> actorTracks(const RoundStagePtr&, const RoundPlan&) const override
    {
        calls.push_back("actors");
        return actors;
    }
    std::vector<ChoreoPropTrack> propTracks(const RoundStagePtr&, const RoundPlan&) const override
    {
        calls.push_back("props");
        return props;
    }
};

TEST(RoundPlanTest, DriverCallsTheChoreographyInRoundOrder)
{
    ScriptedChoreography choreography;
    // The hero is null; none of the scripted hooks read it.
    const RoundPlan plan = buildRoundPlan(choreography, test::gridCast(1, 3), test::gridGeometry(1, 3), nullptr);
    // The track hooks run only after exit, once the whole plan is laid out.
    EXPECT_EQ(choreography.calls,
        (std::vector<std::string> {"entrance", "act 0", "transition 0", "act 1", "transition 1", "act 2", "returning",
            "exit -1.000000", "environment", "actors", "props"}));
    EXPECT_EQ(plan.performing, (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(plan.returnPath, (std::vector<int> {2, 1, 0}));
    // The loop runs from the end of the entrance at 1 s to the start of the exit: 1 + three acts
    // of 0.5 + two transitions of 0.25 = 3.
    EXPECT_DOUBLE_EQ(plan.loop.lowerBound, 1.0);
    EXPECT_DOUBLE_EQ(plan.loop.upperBound, 3.0);
    // 3 plus the 1 s exit; the returning phase adds nothing.
    EXPECT_DOUBLE_EQ(plan.duration, 4.0);
    // Eight entries: entrance, three acts, two transitions, returning, exit.
    ASSERT_EQ(plan.entries.size(), 8u);
    for (std::size_t i = 1; i < plan.entries.size(); ++i) {
        EXPECT_DOUBLE_EQ(plan.entries[i].start,
            plan.entries[i - 1].start + plan.entries[i - 1].phase.duration); // laid end to end
    }
}

TEST(RoundPlanTest, UnplayableStagesGiveAnEmptyPlan)
{
    ScriptedChoreography refusing;
    refusing.refuse = true;
    // The refusal comes in transition 0, after the entrance and act 0 were already appended, yet
    // the result must still be empty with zero duration.
    const RoundPlan refused = buildRoundPlan(refusing, test::gridCast(1, 3), test::gridGeometry(1, 3), nullptr);
    EXPECT_TRUE(refused.entries.empty());
    EXPECT_EQ(refused.duration, 0);

    // A route that names a slot without a rectangle.
    ScriptedChoreography choreography;
    StageGeometry broken = test::gridGeometry(2, 2);
    // A 2 x 2 grid has rectangles for slots 0 to 3 only.
    broken.order = {0, 1, 2, 7};
    EXPECT_TRUE(buildRoundPlan(choreography, test::gridCast(2, 2), broken, nullptr).entries.empty());
    // A default StageGeometry, with no slots at all, must also give an empty plan.
    EXPECT_TRUE(buildRoundPlan(choreography, test::gridCast(2, 2), StageGeometry {}, nullptr).entries.empty());

    // Looking up any time in a default plan yields a default frame.
    const RoundPlan::Moment empty = RoundPlan {}.frame(1.0);
    EXPECT_EQ(empty.frame, HeroFrame {});
}

TEST(RoundPlanTest, FrameLookupClampsAndPrefersTheLaterOfEqualStarts)
{
    ScriptedChoreography choreography;
    const RoundPlan plan = buildRoundPlan(choreography, test::gridCast(1, 2), test::gridGeometry(1, 2), nullptr);
    // entrance [0, 1), act [1, 1.5), transition [1.5, 1.75), act [1.75, 2.25), returning 0 s at 2.25, exit [2.25, 3.25]
    const std::tuple<double, std::string, double> cases[] {
        {-1.0, "entrance", 0.0},
        {0.0, "entrance", 0.0},
        {1.0, "act", 0.0},
        {1.6, "transition", 0.1},
        {2.25, "exit", 0.0},
        {99.0, "exit", 1.0},
    };
    // Times before 0 clamp to the first entry's start and times past the end clamp to the last
    // entry's end, so 99 gives exit at local 1.0; 1.6 lies 0.1 into the transition starting at
    // 1.5; at 2.25 the zero-length return and the exit share a start and the later entry wins.
    for (const auto& [t, title, local] : cases) {
        const RoundPlan::Moment moment = plan.frame(t);
        EXPECT_EQ(moment.frame.phase, title) << t;
        EXPECT_NEAR(moment.frame.clipTime, local, 1e-12) << t;
    }
}

TEST(ChoreoTracksTest, PatchTrackPlaysEachStateOnce)
{
    // The cases fit each state lasting 1 / 2.0 = 0.5 s from 1.0: a over [1, 1.5), b over [1.5, 2),
    // c over [2, 2.5), then nothing, with no wrap.
    const ChoreoPatchTrack track {"door", {"a", "b", "c"}, 1.0, 2.0};
    const std::pair<double, std::string> cases[] {{0.99, ""}, {1.0, "a"}, {1.49, "a"}, {1.5, "b"}, {2.49, "c"}, {2.5, ""}};
    for (const auto& [x, state] : cases) {
        // Outside the played span, state returns an empty map.
        const auto states = track.state(x);
        if (state.empty())
            EXPECT_TRUE(states.empty()) << x;
        else
            EXPECT_EQ(states, (std::map<std::string, std::string> {{"door", state}})) << x;
    }
}

TEST(ChoreoTracksTest, IdleLoopPlaysWholeCyclesBetweenReactions)
{
    std::vector<std::string> states;
    for (int i = 0; i < 10; ++i)
        states.push_back("s" + std::to_string(i));
    ChoreoEnvironmentTrack track {{"lamp", states, 0, 24}, {}};
    // P = 10/24 s: two whole cycles fit in a one-second window, the rest shows nothing.
    EXPECT_EQ(track.states(0.0, 0, 1).at("lamp"), "s0");
    // 11/24 is one tick into the second cycle, so s1; 19.5/24 falls in its last tick, s9; 20.5/24
    // is past the second cycle's end at 20/24, and a third cycle would end after the window closes
    // at 1.
    EXPECT_EQ(track.states(11.0 / 24, 0, 1).at("lamp"), "s1");
    EXPECT_EQ(track.states(19.5 / 24, 0, 1).at("lamp"), "s9");
    EXPECT_TRUE(track.states(20.5 / 24, 0, 1).empty());

    // A reaction cuts the idle loop at its start; overlapping reactions: the earlier listed wins.
    track.reactions = {{"lamp", {"flash", "flash2"}, 0.5, 4}, {"lamp", {"late"}, 0.6, 1}};
    EXPECT_TRUE(track.states(0.45, 0, 2).empty()); // the second idle cycle would end after 0.5
    // Before the reaction at 0.5 only one cycle fits (10/24 ≈ 0.417), and 0.4 lies in its last
    // tick: 0.4 × 24 = 9.6, so s9.
    EXPECT_EQ(track.states(0.4, 0, 2).at("lamp"), "s9");
    // The first reaction plays two states at 4 per second, flash over [0.5, 0.75) and flash2 over
    // [0.75, 1.0); the second plays one state over [0.6, 1.6) and loses while both run.
    EXPECT_EQ(track.states(0.65, 0, 2).at("lamp"), "flash");
    EXPECT_EQ(track.states(0.8, 0, 2).at("lamp"), "flash2");
    // At 1.2 the first reaction has ended, so the later one shows.
    EXPECT_EQ(track.states(1.2, 0, 2).at("lamp"), "late");
    // A new gap begins at the later reaction's end; it holds whole cycles only.
    EXPECT_EQ(track.states(1.6, 0, 3).at("lamp"), "s0");
    EXPECT_TRUE(track.states(1.6, 0, 2).empty());
}

TEST(ChoreoTracksTest, PropTrackInterpolatesBetweenKeys)
{
    ChoreoPropTrack track;
    track.id = "ball";
    track.scene = 104;
    track.image = "ball.png";
    track.width = 30;
    // Index 0 of a key is its time, indices 1 and 2 the centre, index 7 the opacity; the indices
    // in between feed the transform.
    track.keys = {{10, 0, 0, 1, 0, 0, 1, 1}, {20, 100, 50, 2, 0.5, 0.25, 3, 0.5}};
    // 9.99 lies before the first key at 10 and outside the tolerance.
    EXPECT_FALSE(track.prop(9.99));
    EXPECT_TRUE(track.prop(9.9999995)); // within the tolerance before the first key
    // At 15, halfway, each value is the mean of the two keys: centre (50, 25), opacity (1 + 0.5) /
    // 2 = 0.75, and the transform entries likewise.
    const auto half = track.prop(15);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->center, (Point {50, 25}));
    EXPECT_EQ(half->transform, (AffineTransform {1.5, 0.125, 0.25, 2, 0, 0}));
    EXPECT_FLOAT_EQ(half->opacity, 0.75f);
    EXPECT_EQ(half->scene, 104);
    // Past the last key the prop still holds its values at 20.9 and is gone by 21.
    EXPECT_EQ(track.prop(20.9)->center, (Point {100, 50}));
    EXPECT_FALSE(track.prop(21));

    track.keys[1][7] = 0.001;
    track.keys[0][7] = 0.001;
    EXPECT_FALSE(track.prop(15)) << "a nearly transparent prop is left out";
}

TEST(RoundPlanTest, OverlaysMergeTracksInsideTheirWindows)
{
    ScriptedChoreography choreography;
    // The lamp's two states at 4 per second make a 0.5 s cycle of two 0.25 s states.
    choreography.environment = {{{"lamp", {"on", "off"}, 0, 4}, {}}};
    ChoreoActorTrack actor;
    actor.id = "cat";
    // Start and duration count from the loop's lower bound, so the cat shows over [1.5, 2.5).
    actor.start = 0.5;
    actor.duration = 1.0;
    actor.evaluate = [](double u) {
        SupportingActor a;
        a.id = "cat";
        a.position = {u, 0};
        return a;
    };
    choreography.actors = {actor};
    ChoreoPropTrack prop;
    prop.id = "ball";
    // A single key at time 0, measured from the loop's start.
    prop.keys = {{0, 1, 2, 1, 0, 0, 1, 1}};
    choreography.props = {prop};

    // Loop [1, 3) on a 1 x 3 stage, duration 4.
    const RoundPlan plan = buildRoundPlan(choreography, test::gridCast(1, 3), test::gridGeometry(1, 3), nullptr);
    ASSERT_DOUBLE_EQ(plan.loop.lowerBound, 1.0);
    ASSERT_DOUBLE_EQ(plan.loop.upperBound, 3.0);

    // Before the loop: the environment window is [0, 1): two whole cycles of 0.5 s.
    EXPECT_EQ(plan.frame(0.3).frame.patches.at("lamp"), "off");
    EXPECT_TRUE(plan.frame(0.3).frame.supportingActors.empty());
    // At the loop's start: the prop's single key shows for one tick, the actor is not yet on.
    const HeroFrame atLoop = plan.frame(1.0).frame;
    // The loop window starts its own lamp cycle at 1.0, so the first state shows.
    EXPECT_EQ(atLoop.patches.at("lamp"), "on");
    ASSERT_EQ(atLoop.props.size(), 1u);
    EXPECT_TRUE(atLoop.supportingActors.empty());
    // Slightly before the actor's start counts as its start.
    const HeroFrame early = plan.frame(1.5 - 5e-10).frame;
    ASSERT_EQ(early.supportingActors.size(), 1u);
    EXPECT_EQ(early.supportingActors[0].position.x, 0);
    // Halfway through the actor's one-second span, evaluate gets u = 0.5, which it puts into x.
    EXPECT_EQ(plan.frame(2.0).frame.supportingActors.at(0).position.x, 0.5);
    // At 2.5 the span [1.5, 2.5) has ended.
    EXPECT_TRUE(plan.frame(2.5).frame.supportingActors.empty());
    EXPECT_TRUE(plan.frame(2.0).frame.props.empty());
    // At the loop's end: after-loop window, no actors or props.
    const HeroFrame after = plan.frame(3.0).frame;
    EXPECT_TRUE(after.props.empty());
    // The after-loop window restarts the lamp cycle at 3.0, so the first state shows again.
    EXPECT_EQ(after.patches.at("lamp"), "on");
}

} // namespace
} // namespace pellowmar
