/*
 * Drives a Choreography through one round on a stage. The route and the geometry's return path are
 * first checked against the stage rectangles. Cast, geometry and hero are then moved into one
 * shared RoundStage. The choreography's operations append phases to a single RoundPlanBuilder in a
 * fixed order, and the loop bounds are recorded around acts, transitions and returning. Optional
 * environment, actor and prop tracks are layered on last. An UnplayableRound thrown anywhere in
 * building yields an empty plan.
 */
#include "performance/choreography.h"

#include "performance/unplayable-round.h"

#include <algorithm>
#include <cstddef>

namespace pellowmar {

std::vector<ChoreoEnvironmentTrack> Choreography::environmentTracks(const RoundStagePtr&, const RoundPlan&) const
{
    return {};
}

std::vector<ChoreoActorTrack> Choreography::actorTracks(const RoundStagePtr&, const RoundPlan&) const { return {}; }

std::vector<ChoreoPropTrack> Choreography::propTracks(const RoundStagePtr&, const RoundPlan&) const { return {}; }

RoundPlan buildRoundPlan(const Choreography& choreography, StageCast cast, StageGeometry geometry,
    std::shared_ptr<const SpriteHero> hero)
{
    // The route and the return path are read from `geometry` before it is moved into the stage
    // below.
    std::vector<int> route = choreography.route(geometry);
    const auto onStage = [&](int slot) { return slot >= 0 && static_cast<std::size_t>(slot) < geometry.rects.size(); };
    // Every choreography indexes the rectangles by the slots of its route; a
    // route that leaves the stage has nothing sensible to play.
    if (route.empty() || !std::all_of(route.begin(), route.end(), onStage))
        return {};
    // The return path runs from the last route slot back to the first and must also stay on stage.
    std::vector<int> returnPath = geometry.returnPath(route.back(), route.front());
    if (!std::all_of(returnPath.begin(), returnPath.end(), onStage))
        return {};

    auto stage = std::make_shared<RoundStage>();
    stage->size = geometry.characterSize();
    stage->composition = std::move(cast);
    stage->geometry = std::move(geometry);
    stage->route = route;
    stage->returnPath = returnPath;
    stage->hero = std::move(hero);
    // The stage is finished before it is shared as const, so phases that keep it see its final
    // values.
    const RoundStagePtr shared = stage;

    try {
        RoundPlanBuilder builder;
        choreography.entrance(shared, builder);
        // The loop covers acts, transitions and returning: it starts at the cursor left by the
        // entrance and ends before the exit.
        builder.entranceFacing = builder.facing;
        builder.loopStart = builder.cursor;
        const int count = static_cast<int>(route.size());
        // A route of three slots calls act 0, transition 0, act 1, transition 1, act 2.
        for (int i = 0; i < count; ++i) {
            choreography.act(i, shared, builder);
            if (i + 1 < count)
                choreography.transition(i, shared, builder);
        }
        choreography.returning(shared, builder);
        builder.loopEnd = builder.cursor;
        choreography.exit(shared, builder);

        RoundPlan plan;
        plan.entries = std::move(builder.entries);
        // The plan's duration is the cursor after the exit, so it includes entrance and exit
        // phases.
        plan.duration = builder.cursor;
        // `route` is moved only here; the stage already holds its own copy and `count` was taken
        // earlier.
        plan.performing = std::move(route);
        plan.loop = {builder.loopStart, builder.loopEnd};
        plan.returnPath = std::move(returnPath);

        // Every track operation is given the plan without overlays; a plan
        // without tracks is kept as it is rather than copied for each kind.
        auto environment = choreography.environmentTracks(shared, plan);
        auto actors = choreography.actorTracks(shared, plan);
        auto props = choreography.propTracks(shared, plan);
        if (!environment.empty())
            plan = plan.addingEnvironment(std::move(environment));
        if (!actors.empty())
            plan = plan.overlayingTracks(std::move(actors));
        if (!props.empty())
            plan = plan.overlayingTracks(std::move(props));
        return plan;
    } catch (const UnplayableRound&) {
        // Whatever the builder gathered before the throw is discarded.
        return {};
    }
}

} // namespace pellowmar
