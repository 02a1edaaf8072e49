#pragma once
// The movements of the demo figures as poses: `t` runs from 0 to 1 over one
// step cycle, hop, climb cycle or gesture. Callers pass a few distinct values
// of `t` so that a long clip reuses a handful of pictures.
#include "tools/demo-content/figure-painter.h"

namespace pellowmar::demo {

Pose standing(Prop prop = Prop::none);
Pose walking(double t, Prop prop = Prop::none);
// Crouch, take off, tuck and land; `lift` raises the figure inside its frame at
// the top of the hop (in figure heights).
Pose hopping(double t, double lift, Prop prop = Prop::none);
// Hands over hands on a ladder or a wall.
Pose climbing(double t, Prop prop = Prop::none);
Pose waving(double t, Prop prop = Prop::none);
Pose cheering(double t);
// Arms reaching up and forwards, 0 to 1.
Pose reaching(double amount, Prop prop = Prop::none);
Pose shrugging(double amount, Prop prop = Prop::none);
// Knees bent, hands forwards, 0 (standing) to 1 (low).
Pose crouching(double amount, Prop prop = Prop::none);
Pose kneeling(Prop prop = Prop::none);
// Hanging from a lantern held overhead, legs swaying.
Pose floating(double t, Prop prop = Prop::lanternLit);
// On a skateboard: a push cycle, a pumping crouch, a lean into a carve, an
// ollie (t over the jump; `flip` turns the board), braking.
Pose pushing(double t);
Pose pumping(double t);
Pose carving(double t);
Pose ollie(double t, bool flip);
Pose braking(double amount);

Pose mirrored(Pose pose);

} // namespace pellowmar::demo
