/*
 * Builds a Pose for each movement. Each function starts from a default or shared base pose, such
 * as standing, onBoard, crouching or pumping, and sets joint angles as fixed values or sinusoids
 * of t; for the cyclic ones, t = 0 and t = 1 give the same pose. Where lanternArm is called, it
 * comes after the arms are set, because it overrides the front arm whenever the prop is a lantern.
 * The board poses build on onBoard, and ollie reuses pumping for its crouch before and after the
 * jump.
 */
#include "tools/demo-content/figure-poses.h"

#include <algorithm>
#include <cmath>

namespace pellowmar::demo {

namespace {

// One full turn, so tau * t completes one cycle as t runs from 0 to 1.
constexpr double tau = 2 * M_PI;

void armsAtRest(Pose& pose)
{
    pose.shoulder[0] = 0.15;
    pose.shoulder[1] = -0.1;
    pose.elbow[0] = 0.25;
    pose.elbow[1] = 0.2;
}

// A lantern is carried in front, the arm bent.
void lanternArm(Pose& pose)
{
    // Any prop other than a lantern leaves the pose unchanged.
    if (pose.prop == Prop::lanternLit || pose.prop == Prop::lanternDark) {
        pose.shoulder[0] = 0.55;
        pose.elbow[0] = 0.3;
    }
}

// Feet apart on a board, knees soft.
Pose onBoard()
{
    Pose pose;
    pose.prop = Prop::board;
    // These values equal pumping(0), since every term pumping adds is zero at c = 0.
    pose.thigh[0] = 0.35;
    pose.knee[0] = 0.5;
    pose.thigh[1] = -0.3;
    pose.knee[1] = 0.25;
    pose.shoulder[0] = 0.9;
    pose.elbow[0] = 0.3;
    pose.shoulder[1] = -0.9;
    pose.elbow[1] = 0.3;
    pose.lean = 0.08;
    return pose;
}

} // namespace

Pose standing(Prop prop)
{
    Pose pose;
    pose.prop = prop;
    pose.thigh[0] = 0.06;
    pose.thigh[1] = -0.06;
    pose.knee[0] = 0.08;
    pose.knee[1] = 0.04;
    armsAtRest(pose);
    lanternArm(pose);
    return pose;
}

Pose walking(double t, Prop prop)
{
    Pose pose;
    pose.prop = prop;
    for (int i = 0; i < 2; ++i) {
        // The second leg runs half a cycle behind, so the legs alternate. At t = 0 the front leg
        // has thigh 0 and knee 0.92, while the back leg has thigh 0 and knee 0.12, because its cos
        // is −1 and max clamps the extra bend to 0.
        const double phi = tau * t + i * M_PI;
        pose.thigh[i] = 0.45 * std::sin(phi);
        pose.knee[i] = 0.12 + 0.8 * std::max(0.0, std::cos(phi));
        // Each arm swings opposite to the leg of the same index.
        pose.shoulder[i] = -0.5 * std::sin(phi);
        pose.elbow[i] = 0.35;
    }
    pose.lean = 0.07;
    lanternArm(pose);
    return pose;
}

Pose crouching(double amount, Prop prop)
{
    Pose pose;
    pose.prop = prop;
    for (int i = 0; i < 2; ++i) {
        // At amount 0 the thighs stand ±0.05 apart with knees at 0.05; at amount 1 the thighs
        // reach 1.0 and 0.7 and both knees 1.95.
        pose.thigh[i] = (i == 0 ? 0.95 : 0.75) * amount + (i == 0 ? 0.05 : -0.05);
        pose.knee[i] = 1.9 * amount + 0.05;
    }
    pose.lean = 0.35 * amount;
    pose.shoulder[0] = 0.15 + 0.9 * amount;
    pose.shoulder[1] = -0.1 + 0.8 * amount;
    pose.elbow[0] = 0.25 + 0.3 * amount;
    pose.elbow[1] = 0.2 + 0.3 * amount;
    lanternArm(pose);
    return pose;
}

Pose hopping(double t, double lift, Prop prop)
{
    // For take-off, over t in [0, 0.2), the crouch deepens from 0 to 0.6 while both arms swing
    // back to −0.6; lanternArm runs after that override to restore a lantern arm.
    if (t < 0.2) {
        Pose pose = crouching(t / 0.2 * 0.6, prop);
        pose.shoulder[0] = pose.shoulder[1] = -0.6 * t / 0.2;
        lanternArm(pose);
        return pose;
    }
    // Landing mirrors take-off: the crouch is 0.6 just after t = 0.8 and eases to 0 at t = 1.
    if (t > 0.8) {
        Pose pose = crouching((1 - t) / 0.2 * 0.6, prop);
        lanternArm(pose);
        return pose;
    }
    // u maps the airborne span t in [0.2, 0.8] to [0, 1]. tuck = sin(πu) and rise = lift·4u(1−u)
    // both peak at u = 0.5, where rise equals lift exactly. For lift 0.05 at t = 0.5: u = 0.5,
    // tuck 1 and rise 0.05.
    const double u = (t - 0.2) / 0.6;
    Pose pose;
    pose.prop = prop;
    const double tuck = std::sin(M_PI * u);
    pose.thigh[0] = 0.3 + 0.7 * tuck;
    pose.thigh[1] = 0.1 + 0.5 * tuck;
    pose.knee[0] = 0.3 + 1.1 * tuck;
    pose.knee[1] = 0.4 + 1.0 * tuck;
    pose.shoulder[0] = 0.4 + 2.0 * tuck;
    pose.shoulder[1] = 0.2 + 1.8 * tuck;
    pose.elbow[0] = pose.elbow[1] = 0.2;
    pose.lean = 0.12;
    pose.rise = lift * 4 * u * (1 - u);
    lanternArm(pose);
    return pose;
}

Pose climbing(double t, Prop prop)
{
    Pose pose;
    pose.prop = prop;
    const double s = std::sin(tau * t);
    // π − 0.35 points the arms up and slightly forward. The two arms move in opposite phase, and
    // each knee bends only during its half of the cycle.
    pose.shoulder[0] = M_PI - 0.35 + 0.35 * s;
    pose.shoulder[1] = M_PI - 0.35 - 0.35 * s;
    pose.elbow[0] = 0.3 - 0.3 * s;
    pose.elbow[1] = 0.3 + 0.3 * s;
    pose.thigh[0] = 0.5 + 0.5 * s;
    pose.thigh[1] = 0.5 - 0.5 * s;
    pose.knee[0] = 0.4 + 0.9 * std::max(0.0, s);
    pose.knee[1] = 0.4 + 0.9 * std::max(0.0, -s);
    pose.lean = 0.18;
    return pose;
}

Pose waving(double t, Prop prop)
{
    Pose pose = standing(prop);
    pose.shoulder[0] = 2.55;
    // The hand waves twice per cycle, with the elbow between 0.15 and 0.7; shoulder[0] replaces
    // whatever standing's lanternArm set.
    pose.elbow[0] = 0.15 + 0.55 * (0.5 + 0.5 * std::sin(tau * 2 * t));
    pose.lean = -0.04;
    return pose;
}

Pose cheering(double t)
{
    Pose pose = standing();
    const double s = std::sin(tau * t);
    pose.shoulder[0] = 2.75 + 0.2 * s;
    pose.shoulder[1] = 2.55 - 0.2 * s;
    pose.elbow[0] = pose.elbow[1] = 0.1;
    // |s| bounces twice per cycle: rise goes from 0 to 0.05 and the knees from 0.1 to 0.4.
    pose.rise = 0.05 * std::abs(s);
    pose.knee[0] = pose.knee[1] = 0.1 + 0.3 * std::abs(s);
    return pose;
}

Pose reaching(double amount, Prop prop)
{
    Pose pose = standing(prop);
    pose.shoulder[0] = 0.2 + 2.3 * amount;
    pose.shoulder[1] = 0.1 + 1.7 * amount;
    pose.elbow[0] = 0.25 - 0.2 * amount;
    pose.elbow[1] = 0.2 - 0.1 * amount;
    pose.lean = 0.05 - 0.1 * amount;
    pose.rise = 0.03 * amount;
    return pose;
}

Pose shrugging(double amount, Prop prop)
{
    Pose pose = standing(prop);
    pose.shoulder[0] = 0.2 + 0.3 * amount;
    pose.elbow[0] = 0.25 + 1.3 * amount;
    pose.shoulder[1] = -0.1 - 0.4 * amount;
    pose.elbow[1] = 0.2 + 1.5 * amount;
    pose.lean = -0.06 * amount;
    lanternArm(pose);
    return pose;
}

Pose kneeling(Prop prop)
{
    Pose pose;
    pose.prop = prop;
    pose.thigh[0] = 1.35;
    pose.knee[0] = 1.45;
    pose.thigh[1] = 0.05;
    pose.knee[1] = 1.6;
    pose.lean = 0.1;
    pose.shoulder[0] = 0.9;
    pose.elbow[0] = 0.4;
    pose.shoulder[1] = 0.6;
    pose.elbow[1] = 0.4;
    return pose;
}

Pose floating(double t, Prop prop)
{
    Pose pose;
    pose.prop = prop;
    const double s = std::sin(tau * t);
    pose.shoulder[0] = 2.95;
    pose.elbow[0] = 0.05;
    pose.shoulder[1] = 2.7 + 0.1 * s;
    pose.elbow[1] = 0.15;
    pose.thigh[0] = 0.15 + 0.2 * s;
    pose.thigh[1] = -0.1 - 0.2 * s;
    pose.knee[0] = 0.35;
    pose.knee[1] = 0.5;
    // The figure hovers between 0.11 and 0.17 above the ground, bobbing once per cycle.
    pose.rise = 0.14 + 0.03 * s;
    pose.lean = -0.05;
    return pose;
}

Pose pushing(double t)
{
    Pose pose = onBoard();
    const double s = std::sin(tau * t);
    // The back foot reaches down to the ground and sweeps backwards.
    pose.thigh[1] = -0.15 - 0.35 * (0.5 + 0.5 * s);
    pose.knee[1] = 0.05 + 0.2 * (0.5 - 0.5 * s);
    pose.thigh[0] = 0.25;
    pose.knee[0] = 0.55 + 0.1 * s;
    pose.lean = 0.15;
    pose.shoulder[0] = 0.5 - 0.4 * s;
    pose.shoulder[1] = -0.5 + 0.4 * s;
    return pose;
}

Pose pumping(double t)
{
    Pose pose = onBoard();
    // c eases from 0 at t = 0 to 1 at t = 0.5 and back, so t = 0 is exactly onBoard and the
    // deepest crouch falls at t = 0.5.
    const double c = 0.5 - 0.5 * std::cos(tau * t);
    pose.thigh[0] = 0.35 + 0.6 * c;
    pose.knee[0] = 0.5 + 1.1 * c;
    pose.thigh[1] = -0.3 + 0.6 * c;
    pose.knee[1] = 0.25 + 1.1 * c;
    pose.lean = 0.08 + 0.3 * c;
    return pose;
}

Pose carving(double t)
{
    Pose pose = onBoard();
    const double s = std::sin(tau * t);
    pose.lean = -0.2 + 0.08 * s;
    pose.shoulder[0] = 1.4 + 0.15 * s;
    pose.shoulder[1] = -1.3 - 0.15 * s;
    pose.boardAngle = -0.08;
    return pose;
}

Pose ollie(double t, bool flip)
{
    // Before take-off, pumping runs from 0 to 0.5, reaching the deepest crouch at t = 0.2; after
    // landing it runs back from 0.5 at t = 0.8 to 0 at t = 1.
    if (t < 0.2) {
        Pose pose = pumping(0.5 * t / 0.2);
        return pose;
    }
    if (t > 0.8) {
        Pose pose = pumping(0.5 * (1 - t) / 0.2);
        return pose;
    }
    const double u = (t - 0.2) / 0.6;
    Pose pose = onBoard();
    const double tuck = std::sin(M_PI * u);
    pose.thigh[0] = 0.35 + 0.7 * tuck;
    pose.knee[0] = 0.5 + 1.0 * tuck;
    pose.thigh[1] = -0.3 + 0.9 * tuck;
    pose.knee[1] = 0.25 + 1.0 * tuck;
    pose.shoulder[0] = 0.9 + 1.2 * tuck;
    pose.shoulder[1] = -0.9 - 0.6 * tuck;
    pose.rise = 0.14 * tuck;
    // With flip, the board turns through one full turn over the air time; otherwise it tilts by up
    // to 0.25 one way and then the other, level at both ends. boardRise stays 0, so the board
    // follows the front foot up.
    pose.boardAngle = flip ? tau * u : 0.25 * std::sin(tau * u);
    return pose;
}

Pose braking(double amount)
{
    Pose pose = onBoard();
    pose.lean = -0.25 * amount;
    pose.boardAngle = -0.2 * amount;
    pose.thigh[0] = 0.35 + 0.3 * amount;
    pose.knee[0] = 0.5 + 0.4 * amount;
    pose.shoulder[0] = 0.9 + 0.4 * amount;
    pose.shoulder[1] = 0.4 * amount;
    return pose;
}

// Only the facing changes; the painter mirrors on facingLeft, so the joint angles stay as they
// are.
Pose mirrored(Pose pose)
{
    pose.facingLeft = !pose.facingLeft;
    return pose;
}

} // namespace pellowmar::demo
