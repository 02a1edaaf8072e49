/*
 * Exercises PerformanceDocument from end to end: decoding JSON into its types, the validate rules,
 * the capability list, the combined entry point that decodes and validates, and Pose frame
 * arithmetic. Every test starts from test::authoredJson or test::freeRouteJson, changes one thing
 * through a JSON pointer, then checks the decoded values or the exact failure text. Decoding and
 * validation are separate steps: fromJson throws JsonError with a reason, while validate on an
 * already decoded document throws ValidationError, so every validation case must still decode.
 */
#include "performance/performance-document.h"
#include "base/json.h"
#include "tests/performance/fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

using Document = PerformanceDocument;
using Pointer = Json::json_pointer;

// Returns a mutable reference to the value at a pointer such as "/round/entrance/0/pose", so a
// case can overwrite or erase one nested member in a single expression.
Json& at(Json& json, const std::string& pointer) { return json[Pointer(pointer)]; }

// Turns a decoding failure into its reason and a success into an empty string, which the tests
// read as "decoded". Only JsonError is caught, so any other exception still fails the test.
std::string decodeError(const Json& json)
{
    try {
        Document::fromJson(json);
    } catch (const JsonError& error) {
        return error.reason();
    }
    return {};
}

TEST(PerformanceDocumentDecodingTest, ValidFixturesDecodeWithTheirValues)
{
    // With 3 rows and 3 columns the authored fixture holds nine acts, and its first entrance
    // clamps to 12 frames with phase 0.
    const Document authored = Document::fromJson(test::authoredJson(3, 3));
    EXPECT_EQ(authored.loopClosure, Document::Closure::sceneCut);
    ASSERT_TRUE(authored.round);
    EXPECT_EQ(authored.round->acts.size(), 9u);
    EXPECT_EQ(authored.round->entrance.at(0).pose, (Document::Pose {Document::Pose::Clamp {12, 0}}));
    EXPECT_EQ(authored.sprite.tickFrames, true);
    EXPECT_FALSE(authored.freeRoute);

    Json json = test::freeRouteJson();
    json["round"] = nullptr; // null counts as absent
    // Unknown members are skipped rather than refused, both at the top level here and inside the
    // climb on the next line.
    json["comment"] = "ignored";
    at(json, "/freeRoute/climb/note") = 3;
    const Document free = Document::fromJson(json);
    ASSERT_TRUE(free.freeRoute);
    EXPECT_FALSE(free.round);
    EXPECT_EQ(free.freeRoute->climb.prepare.at(0).state, "hop");
    // A step without a state decodes to nullopt, not to an empty name.
    EXPECT_EQ(free.freeRoute->landing.at(0).state, std::nullopt);
    // Outfits map a scene key to an outfit name.
    EXPECT_EQ(free.freeRoute->outfits.at("mira/s4"), "red");
}

// The hand-written decoders of poses, scene references, anchors and opacities,
// each tried in the entrance phase of an authored document.
struct ChoiceCase {
    std::string name;
    std::string pointer; // below /round/entrance/0
    Json value;
    std::function<void(const Document::Phase&)> check; // empty when decoding must fail
    std::string reason;                                 // the failure's reason
};

class ChoiceDecodingTest : public ::testing::TestWithParam<ChoiceCase> { };

TEST_P(ChoiceDecodingTest, DecodesOrFailsWithItsReason)
{
    const ChoiceCase& c = GetParam();
    Json json = test::authoredJson(3, 3);
    // Overwrites one member of the first entrance phase. With a check, the document must decode
    // and the check sees that phase; without one, the reason must match exactly.
    at(json, "/round/entrance/0" + c.pointer) = c.value;
    if (c.check) {
        const Document document = Document::fromJson(json);
        c.check(document.round->entrance.at(0));
    } else {
        EXPECT_EQ(decodeError(json), c.reason);
    }
}

using P = Document::Pose;
using O = Document::Opacity;

// The pose, scene-reference and anchor decoders choose one alternative by key priority instead of
// refusing extra keys: clamp beats loop and hold, index beats scene, and an empty pose falls
// through to demanding hold. A missing phase decodes as 0 and a missing window ink as false.
// Anchor names compare case-sensitively. A one-element window is refused, but the order of the two
// bounds is not checked here, so the backwards window 5, 2 decodes.
INSTANTIATE_TEST_SUITE_P(Choices, ChoiceDecodingTest,
    ::testing::Values(
        ChoiceCase {"clampWins", "/pose", Json {{"clamp", 10}, {"loop", 4}, {"hold", 2}},
            [](const auto& p) { EXPECT_EQ(p.pose, (P {P::Clamp {10, 0}})); }, ""},
        ChoiceCase {"loopWithoutPhase", "/pose", Json {{"loop", 6}},
            [](const auto& p) { EXPECT_EQ(p.pose, (P {P::Loop {6, 0}})); }, ""},
        ChoiceCase {"emptyPoseNeedsHold", "/pose", Json::object(), nullptr, "missing required member"},
        ChoiceCase {"indexWinsOverScene", "/position/at", Json {{"index", 2}, {"scene", "mira/s1"}},
            [](const auto& p) {
                // Both keys are present, and the index alternative is the one kept.
                EXPECT_EQ(p.position.at, (Document::SceneReference {Document::SceneReference::Index {2}}));
            },
            ""},
        ChoiceCase {"sceneKey", "/position/at", Json {{"scene", "mira/s1"}},
            [](const auto& p) {
                EXPECT_EQ(p.position.at, (Document::SceneReference {Document::SceneReference::Scene {"mira/s1"}}));
            },
            ""},
        ChoiceCase {"anchorCase", "/position/anchor", "Center", nullptr, "Unknown anchor Center"},
        ChoiceCase {"anchorWithoutPose", "/position/anchor", Json {{"clip", "walk"}}, nullptr, "missing required member"},
        ChoiceCase {"anchorFrame", "/position/anchor", Json {{"clip", "walk"}, {"pose", 3}},
            [](const auto& p) {
                // An anchor object names a clip and a frame of it; decoding does not check the
                // frame against the clip.
                EXPECT_EQ(p.position.anchor, (Document::Anchor {Document::Anchor::Frame {"walk", 3}}));
            },
            ""},
        ChoiceCase {"opacityUnknown", "/opacity", "shown", nullptr, "Unknown opacity shown"},
        ChoiceCase {"windowOfOne", "/opacity", Json {{"window", {3}}, {"base", 0}}, nullptr, "A window is [from, to)"},
        ChoiceCase {"windowBackwards", "/opacity", Json {{"window", {5, 2}}, {"base", 0}},
            [](const auto& p) { EXPECT_EQ(p.opacity, (O {O::Window {5, 2, 0, false}})); }, ""},
        ChoiceCase {"windowInkDefault", "/opacity", Json {{"window", {0, 4}}, {"base", 1}},
            [](const auto& p) { EXPECT_EQ(p.opacity, (O {O::Window {0, 4, 1, false}})); }, ""},
        ChoiceCase {"unknownKind", "/kind", "glide", nullptr, "Cannot initialize Kind from invalid String value glide"},
        ChoiceCase {"fractionalTicks", "/ticks", 2.5, nullptr, "expected an integral number"}),
    [](const auto& info) { return info.param.name; });

TEST(PerformanceDocumentDecodingTest, RequiredKeysHaveNoDefaults)
{
    // Each mutation drops or mistypes one required member, and decoding must refuse every one
    // rather than fill in a default. "cut" is not a known closure name, "24" is a string where a
    // number is wanted, and a null layout counts as absent. A bare array is refused as a whole
    // document.
    const std::function<void(Json&)> breaks[] {
        [](Json& j) { j.erase("actors"); },
        [](Json& j) { at(j, "/round/acts/0/0").erase("clipToPanels"); },
        [](Json& j) { at(j, "/round/exit/0").erase("clipToSlot"); },
        [](Json& j) { j["loopClosure"] = "cut"; },
        [](Json& j) { j["fps"] = "24"; },
        [](Json& j) { j["layout"] = nullptr; },
    };
    for (const auto& mutate : breaks) {
        Json json = test::authoredJson(2, 2);
        mutate(json);
        // The dumped JSON shows which mutation decoded after all.
        EXPECT_NE(decodeError(json), "") << json.dump();
    }
    // The free-route fixture needs actors too.
    Json free = test::freeRouteJson();
    free.erase("actors");
    EXPECT_NE(decodeError(free), "");
    EXPECT_NE(decodeError(Json::array()), "");
}

struct ValidationCase {
    std::string name;
    bool freeRoute; // which fixture to start from
    std::function<void(Json&)> mutate;
    std::string description; // empty: valid
};

class ValidationTest : public ::testing::TestWithParam<ValidationCase> { };

TEST_P(ValidationTest, FirstFailingRuleIsReported)
{
    const ValidationCase& c = GetParam();
    Json json = c.freeRoute ? test::freeRouteJson() : test::authoredJson(3, 3);
    c.mutate(json);
    // Decoding sits outside the try, so a case that breaks decoding fails with an uncaught
    // exception instead of passing as an expected rule.
    const Document document = Document::fromJson(json);
    std::string description;
    try {
        // A ValidationError carries its text both as description and as what(), and the two must
        // agree. An empty description means validate returned.
        document.validate();
    } catch (const Document::ValidationError& error) {
        description = error.description();
        EXPECT_STREQ(error.what(), description.c_str());
    }
    EXPECT_EQ(description, c.description);
}

// Builds a prop on panel 4 unless told otherwise. The cases use the first entry of each key as its
// tick, and validation wants eight entries per key and distinct ticks, as the seven-entry and
// same-tick cases show.
Json prop(const std::string& id, Json keys, Json index = 4)
{
    return {{"id", id}, {"scene", {{"index", index}}}, {"image", "ball"}, {"width", 40}, {"front", false}, {"keys", keys}};
}

// Builds an actor with id cat on panel index, holding frame 0 of walk for 4 ticks from tick 0.
// Validation accepts it only when walk is a supporting clip and the panel lies inside the grid.
Json actor(int index)
{
    return {{"id", "cat"}, {"startTick", 0}, {"ticks", 4}, {"clip", "walk"}, {"scene", {{"index", index}}},
        {"pose", {{"hold", 0}}}, {"position", {{"at", {{"index", 0}}}, {"anchor", "center"}}}, {"opacity", "visible"},
        {"visibleWithoutHero", false}};
}

const std::string invalid = "Invalid performance: ";
// Every conflict between a free route and authored content shares this one message, whether it
// comes from the grid, the route, a round or actors.
const std::string freeOnly = invalid + "a free route plays any layout along the snake, without authored segments";

// Each case starts from the 3 by 3 authored fixture or the free-route fixture, so panel index 9 is
// one past the grid. The cases treat walk as a clip of 12 frames: clamp 13 and hold 12 fail while
// loop 12 passes. Unsupported requirements are reported sorted with repeats kept, and
// core.timeline@1 is left out because it is supported. A climb step pose of 3 passes where 4
// fails.
INSTANTIATE_TEST_SUITE_P(Rules, ValidationTest,
    ::testing::Values(ValidationCase {"authoredFixture", false, [](Json&) {}, ""},
        ValidationCase {"freeRouteFixture", true, [](Json&) {}, ""},
        ValidationCase {"formatBeforeCapabilities", false,
            [](Json& j) {
                // The format is checked before the requirements, so the unsupported future@9 is
                // never reported.
                j["format"] = "pellowmar.performance/2";
                j["requires"] = {"future@9"};
            },
            "Unsupported performance format pellowmar.performance/2"},
        ValidationCase {"unsupportedSortedWithRepeats", false,
            [](Json& j) { j["requires"] = {"zeta@1", "core.timeline@1", "alpha@1", "zeta@1"}; },
            "Needs a newer App: alpha@1, zeta@1, zeta@1"},
        ValidationCase {"fps", true, [](Json& j) { j["fps"] = 30; }, invalid + "only 24 FPS rounds are supported"},
        ValidationCase {"widgetAnchorName", true, [](Json& j) { at(j, "/sprite/widgetAnchor") = "corner"; },
            invalid + "sprite contract"},
        ValidationCase {"freeRouteOnGrid", true, [](Json& j) { at(j, "/layout/grid") = "3x3"; }, freeOnly},
        ValidationCase {"freeRouteOnSlots", true, [](Json& j) { at(j, "/layout/route") = "slots"; }, freeOnly},
        ValidationCase {"freeRouteWithRound", true, [](Json& j) { j["round"] = test::authoredJson(1, 1)["round"]; },
            freeOnly},
        ValidationCase {"freeRouteWithActors", true,
            [](Json& j) { j["actors"] = {actor(0)}; }, freeOnly},
        ValidationCase {"freeRouteIgnoresLoopsAndProps", true,
            [](Json& j) {
                // A free route ignores environment loops and props. An empty state list at 0 fps
                // and a prop without core.props@1 both pass here, though each fails an authored
                // document.
                j["environment"] = {{{"patch", "door"}, {"states", Json::array()}, {"fps", 0}}};
                j["props"] = {prop("ball", Json::array())};
            },
            ""},
        ValidationCase {"noRoundNoRoute", false, [](Json& j) { j.erase("round"); },
            invalid + "authored segments or a free route"},
        ValidationCase {"loopsWithoutPatches", false,
            [](Json& j) {
                // Loops need sprite patches even when the capability is declared.
                j["environment"] = {{{"patch", "door"}, {"states", {"a"}}, {"fps", 4}}};
                j["requires"].push_back("core.document.environment@1");
            },
            invalid + "environment loops"},
        ValidationCase {"loopStateClosed", false,
            [](Json& j) {
                // With patches on, a state named closed is refused.
                at(j, "/sprite/patches") = true;
                j["environment"] = {{{"patch", "door"}, {"states", {"a", "closed"}}, {"fps", 4}}};
                j["requires"].push_back("core.document.environment@1");
            },
            invalid + "environment loops"},
        ValidationCase {"loopFpsZero", false,
            [](Json& j) {
                // A loop at 0 fps is refused.
                at(j, "/sprite/patches") = true;
                j["environment"] = {{{"patch", "door"}, {"states", {"a"}}, {"fps", 0}}};
                j["requires"].push_back("core.document.environment@1");
            },
            invalid + "environment loops"},
        ValidationCase {"loopsWithoutCapability", false,
            [](Json& j) {
                // Loops without core.document.environment@1 are refused, and the next case refuses
                // the capability without loops, so the two must come together. Props follow the
                // same pairing with core.props@1.
                at(j, "/sprite/patches") = true;
                j["environment"] = {{{"patch", "door"}, {"states", {"a"}}, {"fps", 4}}};
            },
            invalid + "environment loops"},
        ValidationCase {"capabilityWithoutLoops", false,
            [](Json& j) { j["requires"].push_back("core.document.environment@1"); }, invalid + "environment loops"},
        ValidationCase {"gridText", false, [](Json& j) { at(j, "/layout/grid") = "3x4"; }, invalid + "layout grid 3x4"},
        ValidationCase {"propsWithoutCapability", false,
            [](Json& j) { j["props"] = {prop("ball", {{0, 0, 0, 1, 0, 0, 1, 1}})}; }, invalid + "props"},
        ValidationCase {"capabilityWithoutProps", false, [](Json& j) { j["requires"].push_back("core.props@1"); },
            invalid + "props"},
        ValidationCase {"propsWithCapability", false,
            [](Json& j) {
                // Two eight-entry keys at ticks 0 and 5, with the capability declared, form the
                // valid case that the next three break.
                j["props"] = {prop("ball", {{0, 0, 0, 1, 0, 0, 1, 1}, {5, 10, 0, 1, 0, 0, 1, 0}})};
                j["requires"].push_back("core.props@1");
            },
            ""},
        ValidationCase {"propKeysSameTick", false,
            [](Json& j) {
                // Equal ticks are refused.
                j["props"] = {prop("ball", {{3, 0, 0, 1, 0, 0, 1, 1}, {3, 10, 0, 1, 0, 0, 1, 0}})};
                j["requires"].push_back("core.props@1");
            },
            invalid + "prop ball"},
        ValidationCase {"propKeyOfSeven", false,
            [](Json& j) {
                // A key of seven entries is refused.
                j["props"] = {prop("ball", {{3, 0, 0, 1, 0, 0, 1}})};
                j["requires"].push_back("core.props@1");
            },
            invalid + "prop ball"},
        ValidationCase {"propPanel", false,
            [](Json& j) {
                // The third argument moves the prop to panel 9, past the grid.
                j["props"] = {prop("ball", {{0, 0, 0, 1, 0, 0, 1, 1}}, 9)};
                j["requires"].push_back("core.props@1");
            },
            invalid + "prop ball panel"},
        ValidationCase {"routeName", false, [](Json& j) { at(j, "/layout/route") = "snake"; }, invalid + "route snake"},
        ValidationCase {"transitionPerPanel", false,
            [](Json& j) { at(j, "/round/transitions").push_back(at(j, "/round/transitions/0")); },
            invalid + "one act per panel and one transition between neighbours"},
        ValidationCase {"authoredWithAnyAnchor", false, [](Json& j) { at(j, "/sprite/widgetAnchor") = "any"; },
            invalid + "sprite contract"},
        ValidationCase {"authoredWithoutCellSide", false, [](Json& j) { j["sprite"].erase("cellSide"); },
            invalid + "sprite contract"},
        ValidationCase {"phasePanel", false, [](Json& j) { at(j, "/round/acts/0/0/index") = 9; },
            invalid + "phase act 0 in walk"},
        ValidationCase {"phaseTicks", false, [](Json& j) { at(j, "/round/exit/0/ticks") = 0; },
            invalid + "phase leave in walk"},
        ValidationCase {"clampLongerThanClip", false, [](Json& j) { at(j, "/round/acts/1/0/pose") = {{"clamp", 13}}; },
            invalid + "pose of walk"},
        ValidationCase {"loopNegativePhase", false,
            [](Json& j) { at(j, "/round/acts/1/0/pose") = {{"loop", 12}, {"phase", -5}}; }, ""},
        ValidationCase {"holdPastClip", false, [](Json& j) { at(j, "/round/acts/1/0/pose") = {{"hold", 12}}; },
            invalid + "held frame of walk"},
        ValidationCase {"clipOfNoFrames", false, [](Json& j) { at(j, "/sprite/clips/walk") = 0; },
            invalid + "pose of walk"},
        ValidationCase {"anchorFramePastClip", false,
            [](Json& j) { at(j, "/round/acts/2/0/position/anchor") = {{"clip", "walk"}, {"pose", 12}}; },
            invalid + "anchor frame walk[12]"},
        ValidationCase {"hiddenPositionPanel", false,
            [](Json& j) { at(j, "/round/acts/2/0/hiddenPosition") = {{"at", {{"index", 9}}}, {"anchor", "center"}}; },
            invalid + "panel 9"},
        ValidationCase {"actorNotSupporting", false,
            [](Json& j) { j["actors"] = {actor(0)}; },
            invalid + "actor cat in walk"},
        ValidationCase {"actorPanel", false,
            [](Json& j) {
                // With walk listed as supporting, the actor passes the clip rule and fails next on
                // panel 9.
                at(j, "/sprite/supportingClips") = {"walk"};
                j["actors"] = {actor(9)};
            },
            invalid + "actor cat panel"},
        ValidationCase {"freeRouteWithoutOutfits", true, [](Json& j) { at(j, "/freeRoute/outfits") = Json::object(); },
            invalid + "free route parameters"},
        ValidationCase {"freeRouteContactTriple", true, [](Json& j) { at(j, "/freeRoute/contact") = {0.5, 0.8, 1}; },
            invalid + "free route parameters"},
        ValidationCase {"freeRouteFadeOfOne", true, [](Json& j) { at(j, "/freeRoute/exit/fadeTicks") = 1; },
            invalid + "free route parameters"},
        ValidationCase {"outfitClipFrames", true, [](Json& j) { at(j, "/sprite/clips/red_wave") = 5; },
            invalid + "outfit red lacks 6 wave frames"},
        ValidationCase {"freeRouteAirPose", true, [](Json& j) { at(j, "/freeRoute/moves/across/poses/0") = 4; },
            invalid + "free route poses"},
        ValidationCase {"freeRouteClimbStepUsesLargerCount", true,
            [](Json& j) { at(j, "/freeRoute/climb/hang/0/pose") = 3; }, ""},
        ValidationCase {"freeRouteClimbStepPastBoth", true,
            [](Json& j) { at(j, "/freeRoute/climb/hang/0/pose") = 4; }, invalid + "free route poses"},
        ValidationCase {"freeRouteReturnPose", true, [](Json& j) { at(j, "/freeRoute/act/returnPoses/0") = 6; },
            invalid + "free route poses"}),
    [](const auto& info) { return info.param.name; });

// Twenty capabilities are supported. unsupportedRequirements keeps the input order and duplicates
// and drops only supported ids, and an empty list yields none.
TEST(CapabilitiesTest, TwentySupportedIdsAndTheUnsupportedInOrder)
{
    const auto& ids = Document::supportedCapabilities();
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_TRUE(ids.contains("core.document.environment@1"));
    EXPECT_TRUE(ids.contains("native.skate-runup@1"));
    EXPECT_EQ(unsupportedRequirements({"b@1", "core.props@1", "a@1", "b@1"}),
        (std::vector<std::string> {"b@1", "a@1", "b@1"}));
    EXPECT_TRUE(unsupportedRequirements({}).empty());
}

TEST(DecodeValidatedDocumentTest, KeepsOnlyDocumentsThatDecodeAndValidate)
{
    // The combined entry point takes raw text. An unsupported requirement, truncated JSON and
    // empty text each yield no document.
    const auto good = decodeValidatedDocument(test::freeRouteJson().dump());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->performer, "mira");
    Json unsupported = test::freeRouteJson();
    unsupported["requires"] = {"later@2"};
    EXPECT_FALSE(decodeValidatedDocument(unsupported.dump()));
    EXPECT_FALSE(decodeValidatedDocument("{\"format\": \"pellowmar.performance/1\""));
    EXPECT_FALSE(decodeValidatedDocument(""));
}

TEST(PoseTest, FramesAtTicks)
{
    // Each row holds a pose, a tick and the expected frame. Clamp adds the phase to the tick and
    // stops at the last frame: 2 + 3 gives 5, tick 12 of 12 frames gives 11, and a phase at the
    // int64 maximum still gives 11 rather than wrapping. Loop takes a non-negative remainder: (1 -
    // 3) mod 8 is 6 and (0 - 3) mod 8 is 5. With phase and tick both at the maximum, 7 + 7 = 14
    // gives 6 without overflow. Hold ignores the tick.
    const std::tuple<P, std::int64_t, std::int64_t> cases[] {
        {P {P::Clamp {12, 0}}, 12, 11},
        {P {P::Clamp {12, 3}}, 2, 5},
        {P {P::Clamp {12, std::numeric_limits<std::int64_t>::max()}}, 5, 11},
        {P {P::Loop {8, -3}}, 1, 6},
        {P {P::Loop {8, -3}}, 0, 5},
        {P {P::Loop {8, std::numeric_limits<std::int64_t>::max()}}, std::numeric_limits<std::int64_t>::max(), 6},
        {P {P::Hold {4}}, 1000, 4},
    };
    for (const auto& [pose, tick, frame] : cases)
        EXPECT_EQ(pose.frame(tick), frame) << tick;
}

} // namespace
} // namespace pellowmar
