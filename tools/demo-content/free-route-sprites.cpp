// The free performer's sprite folder: one outfit per scene (a gesture, a jump
// and a climb clip each, with a performance timing of the outfit's name) and a
// performance document with a free route, so that it walks, jumps across,
// drops down and climbs up along any layout.
#include "content/scene-identity.h"
#include "tools/demo-content/figure-poses.h"
#include "tools/demo-content/performer-sprites.h"

#include <cmath>

namespace pellowmar::demo {

namespace {

constexpr int gestureFrames = 8;
constexpr int jumpFrames = 8;
constexpr int climbFrames = 8;

// Skin, hair and shoes come from the performer's art. The top, bottom and accent hues step by
// fixed amounts per index and wrap into [0, 1) with fmod: the top hue is 0.95 for index 0 and
// fmod(1.08, 1) = 0.08 for index 1. Headwear cycles through the seven entries, so index 7 repeats
// index 0's headwear.
Look outfitLook(const PerformerArt& art, int index)
{
    static const Look::Headwear headwear[] {Look::Headwear::bun, Look::Headwear::sunHat, Look::Headwear::cap,
        Look::Headwear::none, Look::Headwear::catEars, Look::Headwear::hood, Look::Headwear::helmet};
    Look look = art.look;
    look.top = QColor::fromHsvF(static_cast<float>(std::fmod(0.13 * index + 0.95, 1.0)), 0.65f, 0.9f);
    look.bottom = QColor::fromHsvF(static_cast<float>(std::fmod(0.29 * index + 0.6, 1.0)), 0.5f, 0.55f);
    look.accent = QColor::fromHsvF(static_cast<float>(std::fmod(0.37 * index + 0.15, 1.0)), 0.7f, 0.95f);
    look.headwear = headwear[index % 7];
    return look;
}

Pose gesturePose(int outfit, int k)
{
    // The first and last frames stand, so the clip starts and ends on the same pose; frames 1 to 6
    // give t = 0, 0.2, …, 1.0.
    if (k == 0 || k == gestureFrames - 1)
        return standing();
    const double t = (k - 1) / 5.0;
    // The gesture repeats every four outfits; reaching and shrugging follow sin(πt), out to 1 at t
    // = 0.5 and back to 0 at both ends.
    switch (outfit % 4) {
    case 0:
        return waving(t);
    case 1:
        return cheering(t);
    case 2:
        return reaching(std::sin(M_PI * t));
    default:
        return shrugging(std::sin(M_PI * t));
    }
}

Pose jumpPose(int k)
{
    if (k == 0)
        return standing();
    if (k == 1)
        return crouching(0.6);
    if (k == jumpFrames - 1)
        return crouching(0.4);
    return hopping(0.3 + 0.4 * (k - 2) / 4.0, 0.05);
}

// The state field is added only when one is passed.
Json step(int pose, int ticks, const std::string& title, const char* state = nullptr)
{
    Json json = {{"pose", pose}, {"ticks", ticks}, {"title", title}};
    if (state)
        json["state"] = state;
    return json;
}

Json air(int ticks, double arc, const std::string& title)
{
    return {{"ticks", ticks}, {"poses", {2, 3, 4, 5, 6}}, {"arc", arc}, {"title", title}};
}

} // namespace

void buildFreeRouteSprites(const Performer& performer, SpriteFolderBuilder& folder)
{
    const PerformerArt& art = performerArt(performer.id);
    const SceneIdentity::Table& identities = SceneIdentity::legacyIDs();
    Json clips = Json::object();
    Json outfits = Json::object();
    for (std::size_t i = 0; i < performer.sceneIDs.size(); ++i) {
        const std::int64_t scene = performer.sceneIDs[i];
        // The outfit's name is the scene ID as text; joined to the performer id, it keys the
        // outfit's figure pictures and frames.
        const std::string outfit = std::to_string(scene);
        const std::string lookKey = performer.id + outfit;
        const int index = static_cast<int>(i);
        const Look look = outfitLook(art, index);
        // outfits maps each scene's identity key to its outfit name.
        outfits[identities.at(scene).key] = outfit;

        // Builds the clip named outfit_state. For each frame it asks the folder for the figure
        // picture and takes its registration. Lifted clips set airLift to 0, while the others
        // record the front hand's fractional position as the grip. The frame count is stored in
        // clips under the same name.
        const auto clip = [&](const std::string& state, int count, auto pose, bool lifted) {
            std::vector<SpriteFrame> frames;
            for (int k = 0; k < count; ++k) {
                const Pose p = pose(k);
                const FramePicture& picture = folder.figure(lookKey, look, p);
                SpriteRegistration r = figureRegistration(picture);
                if (lifted)
                    r.airLift = 0.0;
                else
                    r.grip = std::vector<double> {picture.points.frontHand.x(), picture.points.frontHand.y()};
                frames.push_back({SpriteFolderBuilder::figureKey(lookKey, p), std::move(r)});
            }
            folder.addClip(outfit + "_" + state, std::move(frames));
            clips[outfit + "_" + state] = count;
        };
        clip("gesture", gestureFrames, [&](int k) { return gesturePose(index, k); }, true);
        clip("jump", jumpFrames, [](int k) { return jumpPose(k); }, true);
        // t = k/8 runs from 0 to 0.875, so the eight climb frames cover one cycle without
        // repeating the first.
        clip("climb", climbFrames, [](int k) { return climbing(k / static_cast<double>(climbFrames)); }, false);
        // Each outfit performs at its own pace.
        const std::int64_t beat = 3 + index % 3;
        folder.addPerformance(outfit, std::vector<std::int64_t>(6, beat), std::vector<std::int64_t>(5, beat), 8);
    }

    // Titles are shown as the phase of a frame; the performer's name is a text
    // every language already has.
    const std::string& title = performer.name;
    // The frame counts listed here match the eight-frame clips built above, and gripPoses names
    // all eight climb frames, the only frames given a grip point.
    Json route = {
        {"contact", {0.5, 0.8}},
        {"bodyCentre", {0.5, 0.4}},
        {"outfits", outfits},
        {"states", {{"gesture", "gesture"}, {"jump", "jump"}, {"climb", "climb"}}},
        {"frames", {{"gesture", gestureFrames}, {"jump", jumpFrames}, {"climb", climbFrames}}},
        {"entrance",
            {{"from", {-0.2, 0.8}}, {"fadeTicks", 6}, {"fadePose", 0}, {"title", title},
                {"crouch", {step(1, 4, title)}}, {"air", air(14, 0.25, title)}}},
        {"act", {{"leadTicks", 8}, {"leadTitle", title}, {"returnPoses", {5, 4, 3, 2, 1}}, {"settleTitle", title}}},
        {"moves",
            {{"face", {{"ticks", 4}, {"title", title}}}, {"prepare", {step(1, 4, title)}},
                {"across", air(16, 0.3, title)}, {"down", air(14, 0.1, title)}}},
        {"climb",
            {{"lip", 0.2}, {"gripPoses", {0, 1, 2, 3, 4, 5, 6, 7}}, {"prepare", {step(0, 4, title, "climb")}},
                {"reach", {{"pose", 2}, {"ticks", 12}, {"title", title}}},
                {"hang", {step(3, 3, title), step(4, 3, title), step(5, 3, title), step(6, 3, title)}},
                {"finish", {step(1, 4, title, "jump"), step(0, 4, title, "gesture")}}}},
        {"landing", {step(7, 3, title), step(0, 2, title)}},
        {"turnBack", {{"ticks", 4}, {"title", title}}},
        {"exit", {{"holdTicks", 12}, {"holdTitle", title}, {"fadeTicks", 8}, {"fadeTitle", title}}},
    };
    folder.setDocument(Json {
        {"format", "pellowmar.performance/1"},
        {"performer", performer.id},
        {"requires", {"core.route.free@1"}},
        {"fps", 24},
        {"loopClosure", "continuous"},
        {"layout", {{"grid", "any"}, {"route", "snake"}}},
        {"sprite",
            {{"clips", clips}, {"supportingClips", Json::array()}, {"supportingClipsExact", true},
                {"widgetAnchor", "any"}, {"presenceSamples", false}, {"tickFrames", true}, {"patches", false}}},
        {"actors", Json::array()},
        {"freeRoute", route},
    });
}

} // namespace pellowmar::demo
