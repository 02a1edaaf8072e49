/*
 * Copies the plan frame's plain values and moves its strings, maps and vectors into a StageMoment,
 * taking the cell and kind from the phase. The moment arrives by value, so moving from it leaves
 * the caller's data untouched.
 */
#include "stage/stage-moment.h"

namespace pellowmar {

StageMoment StageMoment::make(RoundPlan::Moment moment, double size)
{
    HeroFrame& f = moment.frame;
    StageMoment m;
    m.position = f.position;
    m.angle = f.angle;
    m.scale = f.scale;
    m.size = size;
    m.clip = std::move(f.clip);
    m.clipTime = f.clipTime;
    m.slot = moment.phase.slot;
    m.kind = moment.phase.kind;
    m.frame = f.frame;
    m.opacity = f.opacity;
    m.clipToPanels = f.clipToPanels;
    m.clipToSlot = f.clipToSlot;
    m.occlusion = std::move(f.occlusion);
    m.effects = std::move(f.effects);
    m.supportingActors = std::move(f.supportingActors);
    m.patches = std::move(f.patches);
    m.props = std::move(f.props);
    return m;
}

} // namespace pellowmar
