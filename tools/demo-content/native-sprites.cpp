// The sprite folders of the three performers with native choreographies: the
// clips their stories play, at the frame counts and with the registration
// values their sprite checks ask for. The choreographies move the figure; the
// clips give it the walking, hopping and climbing poses, and where a clip is
// played in place, its registration shifts carry the climb or the hop.
#include "performance/aying-choreography.h"
#include "performance/shiyue-choreography.h"
#include "performance/skate-runup-choreography.h"
#include "tools/demo-content/figure-poses.h"
#include "tools/demo-content/performer-sprites.h"

#include <QPainter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace pellowmar::demo {

namespace {

// A clip of `count` frames: `pose(k)` gives the pose of frame k and `shift(k)`
// its registration shift (fractions of the slot side, y down).
using PoseOf = std::function<Pose(int)>;
using ShiftOf = std::function<std::vector<double>(int)>;

std::vector<double> noShift(int) { return {0, 0}; }

// Steps in `t` that repeat, so that long clips reuse a few pictures.
double cycle(int k, int period) { return static_cast<double>(k % period) / period; }
double progress(int k, int count) { return count > 1 ? static_cast<double>(k) / (count - 1) : 0; }
// Rounds a progress value to sixteenths: nearby frames share their picture.
double step(double t) { return std::round(t * 16) / 16; }

std::string stateName(int i)
{
    char name[8];
    std::snprintf(name, sizeof name, "f%03d", i);
    return name;
}

// The figure pictures of the performer, with its look.
struct FigureClips {
    const Performer& performer;
    SpriteFolderBuilder& folder;
    const Look& look;

    void add(const std::string& clip, int count, const PoseOf& pose, const ShiftOf& shift,
        const std::function<void(SpriteRegistration&, const FramePicture&)>& more = {})
    {
        std::vector<SpriteFrame> frames;
        for (int k = 0; k < count; ++k) {
            const Pose p = pose(k);
            const FramePicture& picture = folder.figure(performer.id, look, p);
            SpriteRegistration r = figureRegistration(picture);
            r.shift = shift(k);
            if (more)
                more(r, picture);
            frames.push_back({SpriteFolderBuilder::figureKey(performer.id, p), std::move(r)});
        }
        folder.addClip(clip, std::move(frames));
    }
};

QImage patchPicture(int width, int height, const QColor& colour, double openness)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRectF(0, 0, width, height), colour.darker(180));
    p.fillRect(QRectF(0, 0, width * (1 - 0.8 * openness), height), colour);
    return image;
}

} // namespace

void buildAyingSprites(const Performer& performer, SpriteFolderBuilder& folder)
{
    const PerformerArt& art = performerArt(performer.id);
    FigureClips clips {performer, folder, art.look};
    const Prop lit = Prop::lanternLit, dark = Prop::lanternDark;
    clips.add("walk_lit", 12, [&](int k) { return walking(cycle(k, 12), lit); }, noShift);
    clips.add("walk_dark", 12, [&](int k) { return walking(cycle(k, 12), dark); }, noShift);
    // Borrowing the flame: reaching up to the shrine; the lantern lights at 40.
    clips.add("801_borrow", 60,
        [&](int k) { return reaching(step(std::sin(M_PI * progress(k, 60))), k < 40 ? dark : lit); }, noShift);
    // Up through the hatch: the shift lifts her 0.3 slot sides while she climbs.
    clips.add("801_up", 20, [&](int k) { return climbing(cycle(k, 8), dark); },
        [](int k) { return std::vector<double> {0, 0.3 * (1 - progress(k, 20))}; });
    clips.add("802_shrug", 30, [&](int k) { return shrugging(step(std::sin(M_PI * progress(k, 30))), lit); },
        noShift);
    clips.add("802_blowout", 30, [&](int k) { return shrugging(step(0.5 * progress(k, 30)), k < 15 ? lit : dark); },
        noShift);
    clips.add("802_return", 20, [&](int k) { return mirrored(walking(cycle(k, 12), dark)); }, noShift);
    clips.add("803_warm", 50, [&](int k) { return crouching(step(std::min(1.0, 0.2 + progress(k, 50))), lit); },
        noShift);
    clips.add("803_relight", 55, [&](int k) { return crouching(0.8, k < 30 ? dark : lit); }, noShift);
    clips.add("803_rise", 10, [&](int k) { return crouching(step(0.8 * (1 - progress(k, 10))), lit); }, noShift);
    // Down through the hatch: the shift lowers her while she climbs.
    clips.add("803_hatch", 15, [&](int k) { return climbing(cycle(k, 8), lit); },
        [](int k) { return std::vector<double> {0, 0.3 * progress(k, 15)}; });
    // Down the bamboo ladder: the clip ends on the floor, so the shifts rise to
    // 0 from half a slot side above it.
    clips.add("804_climb", 25, [&](int k) { return climbing(cycle(25 - k, 8), lit); },
        [](int k) { return std::vector<double> {0, -0.45 * (1 - progress(k, 25))}; });
    // Over the pail: a hop from left to right with its arc in the shifts.
    clips.add("805_hop", 20, [&](int k) { return hopping(progress(k, 20), 0, lit); },
        [](int k) {
            const double t = progress(k, 20);
            return std::vector<double> {-0.18 + 0.36 * t, -0.25 * 4 * t * (1 - t)};
        });
    clips.add("806_ending", 60,
        [&](int k) { return k < 10 ? standing(lit) : reaching(step(std::sin(M_PI * progress(k - 10, 50))), lit); },
        noShift);
    clips.add("806_turn", 8, [&](int k) { return k < 4 ? standing(dark) : mirrored(standing(dark)); }, noShift);
    // Up the stairs to the shrine: up and to the left.
    clips.add("806_stairs", 20, [&](int k) { return mirrored(walking(cycle(k, 12), dark)); },
        [](int k) {
            const double t = progress(k, 20);
            return std::vector<double> {-0.25 * t, -0.35 * t};
        });
    clips.add("806_landing", 8, [&](int) { return mirrored(standing(dark)); }, noShift);

    // The scene patches the story opens and closes.
    const QColor wood(150, 90, 50);
    folder.addPatch("shrine_door", 801, QRectF(0.12, 0.38, 0.16, 0.3), {{"open", patchPicture(40, 76, wood, 1)}});
    folder.addPatch("boiler_hatch", 803, QRectF(0.62, 0.64, 0.14, 0.05), {{"open", patchPicture(36, 14, wood, 1)}});
    folder.addPatch("granny_door", 806, QRectF(0.8, 0.4, 0.15, 0.32),
        {{"ajar_candle", patchPicture(38, 80, wood, 0.4)}, {"ajar_lit", patchPicture(38, 80, QColor(250, 200, 90), 0.5)}});
    folder.addPatch("laundry", 802, QRectF(0.3, 0.15, 0.3, 0.15),
        {{"gust", patchPicture(76, 38, QColor(230, 230, 250), 0.6)}, {"lull", patchPicture(76, 38, QColor(230, 230, 250), 0.1)}});
}

void buildShiyueSprites(const Performer& performer, SpriteFolderBuilder& folder)
{
    const PerformerArt& art = performerArt(performer.id);
    FigureClips clips {performer, folder, art.look};
    const Prop lit = Prop::lanternLit;
    // The choreography reads the body centre, the lantern's contact point and
    // the body's bounds.
    const auto body = [](SpriteRegistration& r, const FramePicture& picture) {
        r.contact = std::vector<double> {picture.points.prop.x(), picture.points.prop.y()};
        const std::vector<double> ink = picture.inkBounds.value_or(std::vector<double> {0.3, 0.2, 0.7, 0.9});
        r.bodyBounds = ink;
    };
    for (const auto& [scene, act] : ShiyueChoreography::acts()) {
        const std::string prefix = std::to_string(scene) + "_";
        // Frame 7 of the walk is the looking pose.
        clips.add(prefix + "walk", 8, [&](int k) { return k == 7 ? reaching(0.25, lit) : walking(cycle(k, 7), lit); },
            noShift, body);
        // Frames 6 and 7 of the hop go down on one knee.
        clips.add(prefix + "hop", 8,
            [&](int k) { return k == 6 ? crouching(0.7, lit) : k == 7 ? kneeling(lit) : hopping(progress(k, 6), 0.15, lit); },
            noShift, body);
        clips.add(prefix + "float", 8, [&](int k) { return floating(cycle(k, 8)); }, noShift, body);
        const int actFrames = ShiyueChoreography::actClipFrames().at(scene);
        const int variant = static_cast<int>(scene % 3);
        clips.add(prefix + "act", actFrames,
            [&](int k) {
                const double t = progress(k, actFrames);
                return variant == 0 ? reaching(t, lit) : variant == 1 ? waving(t, lit) : shrugging(t, lit);
            },
            noShift, body);
    }
    // Lifted by the lantern: kneeling, grasping, then rising.
    clips.add("707_grasp", ShiyueChoreography::movieClipFrames().at("707_grasp"),
        [&](int k) {
            if (k < 6)
                return kneeling(lit);
            if (k < 12)
                return reaching(step(progress(k - 6, 6)), lit);
            Pose p = floating(cycle(k, 8));
            p.rise = step(0.3 * progress(k - 12, 17));
            return p;
        },
        noShift, body);
    // Climbing out of the ink: the figure rises from below the frame's ground.
    const int climbFrames = ShiyueChoreography::movieClipFrames().at("708_climb");
    clips.add("708_climb", climbFrames,
        [&](int k) {
            if (k >= 60)
                return crouching(step(0.6 * (1 - progress(k - 60, climbFrames - 60))), lit);
            Pose p = climbing(cycle(k, 8), lit);
            p.rise = -0.4 * (1 - std::round(progress(k, 60) * 10) / 10);
            return p;
        },
        noShift, body);
}

void buildSkateRunupSprites(const Performer& performer, SpriteFolderBuilder& folder)
{
    const PerformerArt& art = performerArt(performer.id);
    FigureClips clips {performer, folder, art.look};
    constexpr double skateScale = 0.42 / 0.58;
    const auto skater = [&](SpriteRegistration& r, const FramePicture&) {
        r.displayScale = skateScale;
        r.calibratedStandingHeight = 2.0 / 3.0;
    };
    std::map<std::string, PoseOf> poses;
    poses["push_off_right"] = [](int k) { return pushing(cycle(k, 16)); };
    poses["kickflip_left"] = [](int k) {
        return mirrored(k < 16 ? pushing(cycle(k, 16)) : k < 40 ? ollie(progress(k - 16, 24), true) : carving(0));
    };
    poses["brake_shrug_right"] = [](int k) {
        if (k < 30)
            return braking(step(progress(k, 30)));
        Pose p = shrugging(step(std::sin(M_PI * progress(k - 30, 43))));
        p.prop = Prop::board;
        return p;
    };
    poses["rail_mount_left"] = [](int k) { return mirrored(ollie(step(progress(k, 17)), false)); };
    poses["rail_slide_left"] = [](int k) { return mirrored(carving(cycle(k, 13))); };
    poses["rail_dismount_left"] = [](int k) { return mirrored(ollie(step(progress(k, 39)), false)); };
    poses["brake_collect_left"] = [](int k) {
        if (k < 20)
            return mirrored(braking(step(progress(k, 20))));
        if (k < 38)
            return mirrored(crouching(step(std::sin(M_PI * progress(k - 20, 18))), Prop::boardCarry));
        return mirrored(standing(Prop::boardCarry));
    };
    poses["carry_walk_left"] = [](int k) { return mirrored(walking(cycle(k, 12), Prop::boardCarry)); };
    poses["place_board_right"] = [](int k) {
        if (k < 30)
            return crouching(step(std::sin(M_PI * progress(k, 30))), Prop::boardCarry);
        return pushing(cycle(k, 16));
    };
    poses["bowl_drop_right"] = [](int k) { return pumping(step(0.5 * progress(k, 39))); };
    poses["bowl_pump_up_right"] = [](int k) { return pumping(cycle(k, 13)); };
    poses["carve_left"] = [](int k) { return mirrored(carving(cycle(k, 13))); };
    poses["gap_ollie_right"] = [](int k) {
        return k < 12 ? pushing(cycle(k, 16)) : k < 44 ? ollie(step(progress(k - 12, 32)), false) : pushing(0);
    };
    for (const auto& need : SkateRunupChoreography::requiredClips())
        clips.add(need.name, static_cast<int>(need.frames), poses.at(need.name), noShift, skater);

    // The cat on its terrace: a resting loop and a hop that ends where it began.
    const std::int64_t catScene = *SkateRunupChoreography::catScene();
    const QRectF catRect(0.66, 0.5, 0.24, 0.2);
    std::vector<std::pair<std::string, QImage>> idle, hop;
    for (int i = 0; i < 56; ++i)
        idle.emplace_back(stateName(i),
            paintCompanion(96, 80, art.companionBody, art.companionDetail,
                {Companion::cat, std::round(cycle(i, 56) * 8) / 8, 0, true}));
    for (int i = 0; i < 39; ++i)
        hop.emplace_back(stateName(i),
            paintCompanion(96, 80, art.companionBody, art.companionDetail,
                {Companion::cat, cycle(i, 13), std::sin(M_PI * progress(i, 39)), true}));
    folder.addPatch("cat_idle", catScene, catRect, std::move(idle));
    folder.addPatch("cat_hop_reset", catScene, catRect, std::move(hop));
}

} // namespace pellowmar::demo
