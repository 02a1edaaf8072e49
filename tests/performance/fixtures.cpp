/*
 * Builds the stages, casts, documents and fake heroes that the performance tests share.
 * gridGeometry and gridCast number rows × columns cells in the same row-major order, so slot i of
 * a geometry and scene i of a cast name the same cell. freeRouteJson and authoredJson produce raw
 * documents, and decoded turns one into a shared PerformanceDocument. The decoded document is then
 * handed to freeRouteHero or authoredHero, whose clips match what that document's sprite contract
 * lists.
 */
#include "tests/performance/fixtures.h"
#include "base/json.h"

#include <algorithm>

namespace pellowmar::test {

// Slots step by side + gap along both axes, and y is flipped with rows - 1 - row so that row 0 is
// on top. With the defaults on 3 × 3 the stride is 180, cell 0 sits at (0, 360) and cell 8 at
// (360, 0).
StageGeometry gridGeometry(int rows, int columns, double side, double gap)
{
    StageGeometry geometry;
    geometry.grid = {rows, columns};
    for (int i = 0; i < rows * columns; ++i) {
        // Row-major split: with 3 columns, i = 5 gives row 1 and column 2. If rows or columns is
        // zero the loop never runs, so this never divides by zero.
        const int row = i / columns;
        const int column = i % columns;
        geometry.rects.push_back({(side + gap) * column, (side + gap) * (rows - 1 - row), side, side});
        // The order is the identity, so slot i is also the i-th cell of the route order.
        geometry.order.push_back(i);
    }
    return geometry;
}

// The keys "mira/s<i>" are the ones freeRouteJson gives outfits to. Only the first nine cells have
// such an outfit.
StageCast gridCast(int rows, int columns)
{
    StageCast cast;
    cast.performer = "mira";
    cast.grid = {rows, columns};
    for (int i = 0; i < rows * columns; ++i) {
        cast.scenes.push_back(101 + i);
        cast.sceneKeys.push_back("mira/s" + std::to_string(i));
    }
    return cast;
}

namespace {

Json step(int pose, int ticks, const std::string& title)
{
    return {{"pose", pose}, {"ticks", ticks}, {"title", title}};
}

// Gives each outfit three clips with 6, 4 and 3 frames. These match the gesture, jump and climb
// counts under "frames" in freeRouteJson and the clips that freeRouteHero registers.
Json contractClips(const std::vector<std::string>& outfits)
{
    Json clips = Json::object();
    for (const auto& outfit : outfits) {
        clips[outfit + "_wave"] = 6;
        clips[outfit + "_hop"] = 4;
        clips[outfit + "_climb"] = 3;
    }
    return clips;
}

} // namespace

// Outfits are assigned only to keys s0 to s8, the cells of gridCast(3, 3). A key in `blue` outside
// that range changes nothing, and cells beyond nine get no outfit at all.
Json freeRouteJson(const std::vector<std::string>& blue)
{
    Json outfits = Json::object();
    for (int i = 0; i < 9; ++i) {
        const std::string key = "mira/s" + std::to_string(i);
        outfits[key] = std::find(blue.begin(), blue.end(), key) == blue.end() ? "red" : "blue";
    }
    // The "states" map turns gesture, jump and climb into the clip suffixes wave, hop and climb.
    // The "frames" counts agree with contractClips, so the contract and the route describe the
    // same clips.
    Json route = {
        {"contact", {0.5, 0.8}},
        {"bodyCentre", {0.5, 0.6}},
        {"outfits", outfits},
        {"states", {{"gesture", "wave"}, {"jump", "hop"}, {"climb", "climb"}}},
        {"frames", {{"gesture", 6}, {"jump", 4}, {"climb", 3}}},
        {"entrance",
            {{"from", {0.5, -0.5}}, {"fadeTicks", 3}, {"fadePose", 0}, {"title", "enter"},
                {"crouch", {step(1, 2, "crouch")}},
                {"air", {{"ticks", 5}, {"poses", {1, 2, 3}}, {"arc", 0.2}, {"title", "entrance air"}}}}},
        {"act", {{"leadTicks", 4}, {"leadTitle", "lead"}, {"returnPoses", {5, 4, 3, 2, 1}}, {"settleTitle", "settle"}}},
        {"moves",
            {{"face", {{"ticks", 3}, {"title", "face"}}}, {"prepare", {step(1, 2, "prepare")}},
                {"across", {{"ticks", 6}, {"poses", {1, 2, 3}}, {"arc", 0.25}, {"title", "across"}}},
                {"down", {{"ticks", 5}, {"poses", {2, 3}}, {"arc", 0.1}, {"title", "down"}}}}},
        {"climb",
            {{"lip", 0.1}, {"gripPoses", {0, 1, 2}},
                {"prepare", {{{"state", "hop"}, {"pose", 1}, {"ticks", 2}, {"title", "grab"}}}},
                {"reach", {{"pose", 2}, {"ticks", 4}, {"title", "reach"}}}, {"hang", {step(1, 3, "hang")}},
                {"finish", {step(0, 2, "finish")}}}},
        {"landing", {step(0, 2, "land")}},
        {"turnBack", {{"ticks", 3}, {"title", "turn"}}},
        {"exit", {{"holdTicks", 6}, {"holdTitle", "hold"}, {"fadeTicks", 2}, {"fadeTitle", "fade"}}},
    };
    // Red clips are always in the contract, even when every key is blue. Blue clips appear only
    // when at least one key was named.
    std::vector<std::string> used {"red"};
    if (!blue.empty())
        used.push_back("blue");
    return {
        {"format", "pellowmar.performance/1"},
        {"performer", "mira"},
        {"requires", {"core.route.free@1"}},
        {"fps", 24},
        {"loopClosure", "continuous"},
        {"layout", {{"grid", "any"}, {"route", "snake"}}},
        {"sprite",
            {{"clips", contractClips(used)}, {"supportingClips", Json::array()}, {"supportingClipsExact", false},
                {"widgetAnchor", "any"}, {"presenceSamples", false}, {"patches", false}}},
        {"actors", Json::array()},
        {"freeRoute", route},
    };
}

// Wave and hop frames get airLift 0.05, the lift the free-route test adds to jump and gesture
// positions. Climb frames get a grip and a centre instead. A null document, or one without a free
// route, yields red clips only.
FakeHeroBuilder freeRouteHero(std::shared_ptr<const PerformanceDocument> document)
{
    FakeHeroBuilder builder;
    const auto lifted = [](int) {
        SpriteRegistration r = FakeHeroBuilder::standard(0);
        r.airLift = 0.05;
        return r;
    };
    const auto climbing = [](int) {
        SpriteRegistration r = FakeHeroBuilder::standard(0);
        r.grip = std::vector<double> {0.5, 0.2};
        r.centre = std::vector<double> {0.5, 0.5};
        return r;
    };
    std::vector<std::string> outfits {"red"};
    if (document && document->freeRoute) {
        // Each distinct outfit worn in the document is added once, in map iteration order, after
        // red.
        for (const auto& [key, outfit] : document->freeRoute->outfits) {
            if (std::find(outfits.begin(), outfits.end(), outfit) == outfits.end())
                outfits.push_back(outfit);
        }
    }
    for (const auto& outfit : outfits) {
        // The six 2s sum to 12, the five 2s sum to 10, and the last argument is 3. These match the
        // forward 12, return 10 and settle 3 ticks the free-route plan test counts for each act.
        builder.clip(outfit + "_wave", 6, lifted)
            .clip(outfit + "_hop", 4, lifted)
            .clip(outfit + "_climb", 3, climbing)
            .performance(outfit, {2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, 3);
    }
    // The builder is returned unbuilt, so callers can still edit its registrations before build().
    builder.document(std::move(document));
    return builder;
}

Json authoredJson(int rows, int columns)
{
    const int cells = rows * columns;
    // Every phase uses clip "walk", and the pose value 12 equals that clip's frame count. The
    // position is tied to the cell `index`.
    const auto phase = [](int index, int ticks, const std::string& title, const std::string& kind) {
        return Json {{"ticks", ticks}, {"index", index}, {"kind", kind}, {"title", title}, {"clip", "walk"},
            {"pose", {{"clamp", 12}}}, {"position", {{"at", {{"index", index}}}, {"anchor", "center"}}},
            {"opacity", "visible"}, {"clipToPanels", false}, {"clipToSlot", true}};
    };
    Json acts = Json::array();
    Json transitions = Json::array();
    // Each cell gets one act, and a transition is added only toward a following cell, giving cells
    // - 1 transitions. A 1 × 1 grid therefore has none.
    for (int i = 0; i < cells; ++i) {
        acts.push_back(Json::array({phase(i, 12, "act " + std::to_string(i), "perform")}));
        if (i + 1 < cells)
            transitions.push_back(Json::array({phase(i, 6, "move " + std::to_string(i), "cruise")}));
    }
    // The layout names the grid as a "RxC" string, for example "2x3".
    return {
        {"format", "pellowmar.performance/1"},
        {"performer", "mira"},
        {"requires", {"core.timeline@1"}},
        {"fps", 24},
        {"loopClosure", "sceneCut"},
        {"layout", {{"grid", std::to_string(rows) + "x" + std::to_string(columns)}, {"route", "slots"}}},
        {"sprite",
            {{"cellSide", 64}, {"displayScale", 1.2}, {"clips", {{"walk", 12}}}, {"supportingClips", Json::array()},
                {"supportingClipsExact", true}, {"widgetAnchor", "center"}, {"presenceSamples", false},
                {"tickFrames", true}, {"patches", false}}},
        {"round",
            {{"entrance", {phase(0, 8, "enter", "brake")}}, {"acts", acts}, {"transitions", transitions},
                {"returning", {phase(cells - 1, 10, "return", "cruise")}}, {"exit", {phase(0, 4, "leave", "brake")}}}},
        {"actors", Json::array()},
    };
}

FakeHeroBuilder authoredHero(std::shared_ptr<const PerformanceDocument> document)
{
    FakeHeroBuilder builder;
    builder.clip("walk", 12).document(std::move(document));
    return builder;
}

// Decodes only. Validation is left to the caller, as plan() in the free-route test does.
std::shared_ptr<const PerformanceDocument> decoded(const Json& json)
{
    return std::make_shared<const PerformanceDocument>(PerformanceDocument::fromJson(json));
}

} // namespace pellowmar::test
