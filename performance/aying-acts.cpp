// The six acts of the rain-night story and the two ways back home. In the
// story order as shipped the flame goes out on the bridge after three acts;
// with the swap pair exchanged the hero relights it and reaches grandma.
#include "performance/aying-choreography.h"
#include "performance/aying-stage.h"
#include "performance/unplayable-round.h"

namespace pellowmar {

using namespace aying;

namespace {

using Change = AyingChoreography::PatchChange;
using Placement = AyingChoreography::Placement;

const std::vector<Change>& shrineDoor()
{
    // Built once on first call, so the returned reference stays valid; the shrine_door patch
    // becomes "open" at 12 and loses its value at 57.
    static const std::vector<Change> changes {{12, "shrine_door", "open"}, {57, "shrine_door", std::nullopt}};
    return changes;
}

const std::vector<Change>& boilerHatchWarming()
{
    // Used for the warming act; the relighting variant below opens the same hatch later and keeps
    // it open longer.
    static const std::vector<Change> changes {{10, "boiler_hatch", "open"}, {44, "boiler_hatch", std::nullopt}};
    return changes;
}

const std::vector<Change>& boilerHatchRelighting()
{
    static const std::vector<Change> changes {{12, "boiler_hatch", "open"}, {52, "boiler_hatch", std::nullopt}};
    return changes;
}

const std::vector<Change>& grandmasDoor()
{
    // The door passes through two states before losing its value at 55.
    static const std::vector<Change> changes {{15, "granny_door", "ajar_candle"}, {35, "granny_door", "ajar_lit"},
        {55, "granny_door", std::nullopt}};
    return changes;
}

const AyingChoreography::Occlusion& stairMasks()
{
    // Scene numbers paired with mask names, passed to the stair and landing clips on the way back.
    static const AyingChoreography::Occlusion masks {{806, "stair_wall"}, {801, "interior_floor"}};
    return masks;
}

Placement at(const RoundStage& stage, int slot, const std::string& clip)
{
    // map::at throws std::out_of_range for a clip with no spot in clipSpots.
    const Point spot = AyingChoreography::clipSpots().at(clip);
    return {Placement::Mode::at, pointIn(stage, slot, spot.x, spot.y)};
}

Placement whereStanding() { return {Placement::Mode::whereStanding, {}}; }

Placement endingAt(Point point) { return {Placement::Mode::endingAt, point}; }

int clipFrameCount(const SpriteHero& hero, const std::string& name)
{
    // Returns 0 when the hero has no clip of that name.
    const SpriteClip* clip = hero.clip(name);
    return clip ? static_cast<int>(clip->frameCount()) : 0;
}

} // namespace

void AyingChoreography::act(int i, const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    const bool swapped = exchanged(stage.composition);
    // Example: with the pair not exchanged, act 3 adds nothing even when the route has six slots;
    // an index past the route's end also adds nothing.
    const int acts = swapped ? 6 : 3;
    if (i < 0 || i >= acts || static_cast<std::size_t>(i) >= stage.route.size())
        return;
    const int slot = stage.route[static_cast<std::size_t>(i)];
    // The act played depends on the scene in that slot, not on i; a scene outside 801–806 adds
    // nothing.
    const std::int64_t scene = sceneOf(stage, slot);

    switch (scene) {
    case 801:
        // The entrance ends on the borrowing spot, so there is no walk in.
        perform(stage, builder, "801_borrow", slot, "借火", at(stage, slot, "801_borrow"), shrineDoor());
        break;
    case 802:
        if (swapped) {
            walkInto(stage, builder, "802_shrug", slot, true);
            perform(stage, builder, "802_shrug", slot, "耸耸肩过桥", at(stage, slot, "802_shrug"));
        } else {
            walkInto(stage, builder, "802_blowout", slot, true);
            perform(stage, builder, "802_blowout", slot, "火被吹灭了", at(stage, slot, "802_blowout"));
            // Holds the blowout's last frame for 0.75, falling back to frame 0 when that frame
            // names none.
            const HeroFrame last = lastFrame(builder);
            hold(stage, builder, 0.75, slot, "火被吹灭了", last.clip, last.frame.value_or(0));
        }
        break;
    case 803:
        if (swapped) {
            // The flame went out on the bridge: the hero arrives in the dark.
            walkInto(stage, builder, "803_relight", slot, false);
            perform(stage, builder, "803_relight", slot, "借炉火", at(stage, slot, "803_relight"),
                boilerHatchRelighting());
            // The rise and the walk start where the relight left the hero, and the hatch clip is
            // drawn with the {803, "hatch"} mask.
            perform(stage, builder, "803_rise", slot, "借炉火", whereStanding());
            walk(stage, builder, true, "走到地板口", lastFrame(builder).position, pointIn(stage, slot, 0.69, 0.65));
            perform(stage, builder, "803_hatch", slot, "转身下梯", whereStanding(), {}, {{803, "hatch"}});
        } else {
            walkInto(stage, builder, "803_warm", slot, true);
            perform(stage, builder, "803_warm", slot, "烤手", at(stage, slot, "803_warm"), boilerHatchWarming());
        }
        break;
    case 804: {
        // The climb down the ladder brings the hero into the cell; its last
        // frame stands on the floor line.
        const int count = clipFrameCount(hero(), "804_climb");
        // Without frames there is no last shift to place the hero by, so the act adds nothing.
        if (count == 0)
            break;
        const SpriteRegistration* last = hero().registration("804_climb", static_cast<std::size_t>(count - 1));
        // A last frame without a two-value shift cannot be placed, so the whole round is refused.
        if (!last || !last->shift || last->shift->size() != 2)
            throw UnplayableRound("aying: a frame without its shift");
        const double s0 = (*last->shift)[0];
        const Rect& r = rectOf(stage, slot);
        // Example: a cell with minX 100, width 200, maxY 400 and height 150, a shift of 0.02 and a
        // floor line of 0.2 ends the climb at (205, 370).
        const Point q {r.minX() + (0.505 + s0) * r.width(), r.maxY() - floorLines().at(804) * r.height()};
        perform(stage, builder, "804_climb", slot, "顺着竹梯下来", endingAt(q), {}, {{803, "interior_floor"}});
        break;
    }
    case 805:
        walkInto(stage, builder, "805_hop", slot, true);
        perform(stage, builder, "805_hop", slot, "跳过水桶", at(stage, slot, "805_hop"));
        break;
    case 806:
        walkInto(stage, builder, "806_ending", slot, true);
        perform(stage, builder, "806_ending", slot, "给婆婆点灯", at(stage, slot, "806_ending"), grandmasDoor());
        break;
    default:
        break;
    }
}

void AyingChoreography::returning(const RoundStagePtr& stagePtr, RoundPlanBuilder& builder) const
{
    const RoundStage& stage = *stagePtr;
    const auto& route = stage.route;
    const Point h = home(stage);
    // The exchanged order climbs back through the sixth slot's stairs and the first slot's hatch;
    // the shipped order turns back from the third slot toward the first.
    if (exchanged(stage.composition)) {
        // A route shorter than the story's six cells has no stairs to climb;
        // the hero only turns about at home.
        if (route.size() >= 6) {
            // The climb ends by coming up through the hatch of the first slot, followed by the
            // walk home.
            const int stairs = route[5];
            walk(stage, builder, false, "走到楼梯", lastFrame(builder).position, pointIn(stage, stairs, 0.2, 0.725));
            perform(stage, builder, "806_turn", stairs, "转身上楼", whereStanding());
            perform(stage, builder, "806_stairs", stairs, "上楼回去", whereStanding(), {}, stairMasks());
            perform(stage, builder, "806_landing", stairs, "踏上平台", whereStanding(), {}, stairMasks());
            perform(stage, builder, "801_up", route[0], "从检修口上来", endingAt(pointIn(stage, route[0], 0.68, 0.71)),
                {}, {{801, "hatch"}});
            walk(stage, builder, false, "走回神龛", lastFrame(builder).position, h);
        }
    } else if (route.size() >= 3) {
        perform(stage, builder, "802_return", route[2], "往回走", whereStanding());
        const int boiler = route[1];
        // Walks to 0.43 across the second slot on its scene's floor line, holds the last
        // 802_return frame for a third, then walks home through the first slot.
        walkToward(stage, builder, pointIn(stage, boiler, 0.43, floorLine(sceneOf(stage, boiler))), boiler, false,
            "往回走");
        hold(stage, builder, 1.0 / 3.0, boiler, "回望炉火", "802_return", clipFrameCount(hero(), "802_return") - 1);
        walkToward(stage, builder, h, route[0], false, "往回走");
    }
    // Added on every path, even when the route was too short for either way back.
    closingFrame(stage, builder);
}

} // namespace pellowmar
