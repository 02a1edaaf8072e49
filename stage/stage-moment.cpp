#include "stage/stage-moment.h"

namespace pellowmar {

StageMoment StageMoment::make(const RoundPlan::Moment& moment, double size)
{
    const HeroFrame& f = moment.frame;
    StageMoment m;
    m.position = f.position;
    m.angle = f.angle;
    m.scale = f.scale;
    m.size = size;
    m.clip = f.clip;
    m.clipTime = f.clipTime;
    m.slot = moment.phase.slot;
    m.phase = f.phase;
    m.kind = moment.phase.kind;
    m.frame = f.frame;
    m.opacity = f.opacity;
    m.clipToPanels = f.clipToPanels;
    m.clipToSlot = f.clipToSlot;
    m.occlusion = f.occlusion;
    m.effects = f.effects;
    m.supportingActors = f.supportingActors;
    m.patches = f.patches;
    m.props = f.props;
    return m;
}

} // namespace pellowmar
