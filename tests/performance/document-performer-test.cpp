/*
 * Checks whether a decoded document is chosen for a loaded sprite, and the hooks around that
 * choice: the environment and prop contract, catalog scene ids, stage geometry, and the empty plan
 * given when no document fits. The contract cases each start from an authored or free-route
 * document and the fake hero built to match it. They then change one thing in the JSON or in the
 * sprites and state whether the pair still fits.
 */
#include "performance/document-performer.h"
#include "tests/performance/fixtures.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

// freeRoute picks the free-route document and its matching hero instead of the authored 2×2 pair.
// Either hook may be null, and supported is the expected outcome.
struct ContractCase {
    std::string name;
    bool freeRoute;
    std::function<void(Json&)> document;                // changes the document before decoding
    std::function<void(test::FakeHeroBuilder&)> sprites; // changes the loaded sprites
    bool supported;
};

class SpriteContractTest : public ::testing::TestWithParam<ContractCase> { };

TEST_P(SpriteContractTest, DocumentIsChosenOnlyForFittingSprites)
{
    const ContractCase& c = GetParam();
    Json json = c.freeRoute ? test::freeRouteJson() : test::authoredJson(2, 2);
    if (c.document)
        c.document(json);
    const auto document = test::decoded(json);
    ASSERT_NO_THROW(document->validate());
    test::FakeHeroBuilder builder = c.freeRoute ? test::freeRouteHero(document) : test::authoredHero(document);
    if (c.sprites)
        c.sprites(builder);
    const auto hero = builder.build();
    EXPECT_EQ(documentSupportsSprite("mira", *hero), c.supported);
    // The lookup must give back the very document that was decoded when the sprite fits, and must
    // not give it back when the sprite does not fit, so the predicate and the lookup always agree.
    EXPECT_EQ(performanceDocument(*hero, "mira") == document, c.supported);
}

using B = test::FakeHeroBuilder;

// Returns the first registration of a clip, so a case can change a single frame. The at call
// throws if the clip is absent.
SpriteRegistration& firstRow(B& b, const std::string& clip) { return b.hero().registrations.at(clip).front(); }

// Several cases sit right at a tolerance limit. A widget anchor 1e-5 off centre is rejected, as
// are a tick frame or display scale 2e-6 too long. A clip total 5e-6 over 0.5 s passes once
// tickFrames is off. Settle values of 0 and 121 are rejected and 120 is accepted, and a forward
// list of five entries fails where six pass.
INSTANTIATE_TEST_SUITE_P(Contracts, SpriteContractTest,
    ::testing::Values(ContractCase {"authoredFits", false, nullptr, nullptr, true},
        ContractCase {"freeRouteFits", true, nullptr, nullptr, true},
        ContractCase {"anotherPerformer", false, [](Json& j) { j["performer"] = "yuzu"; }, nullptr, false},
        ContractCase {"extraHeroClip", false, nullptr, [](B& b) { b.clip("idle", 2); }, false},
        ContractCase {"extraSupportingAtLeast", false, [](Json& j) { j["sprite"]["supportingClipsExact"] = false; },
            [](B& b) { b.supporting("walk"); }, true},
        ContractCase {"extraSupportingExact", false, nullptr, [](B& b) { b.supporting("walk"); }, false},
        ContractCase {"widgetAnchorOffCentre", false, nullptr,
            [](B& b) { firstRow(b, "walk").widgetAnchor = std::vector<double> {0.5, 0.50001}; }, false},
        ContractCase {"tickFrameTooLong", false, nullptr,
            [](B& b) { b.hero().clips.at("walk").durations[3] = 1.0 / 24 + 2e-6; }, false},
        ContractCase {"clipTotalWithinTolerance", false, [](Json& j) { j["sprite"]["tickFrames"] = false; },
            [](B& b) {
                // Each of the 12 frames is given 0.5/12 s, so the clip totals 0.5 s before the
                // small excess is added.
                b.hero().clips.at("walk").durations.assign(12, 0.5 / 12);
                b.hero().clips.at("walk").durations[0] += 5e-6;
            },
            true},
        ContractCase {"durationsUntested", false, [](Json& j) { j["sprite"].erase("tickFrames"); },
            [](B& b) { b.hero().clips.at("walk").durations.assign(12, 1.0); }, true},
        ContractCase {"loopingClip", false, nullptr, [](B& b) { b.hero().clips.at("walk").loop = true; }, false},
        ContractCase {"patchesNotAllowed", false, nullptr, [](B& b) { b.patch("door", 101, {"open"}); }, false},
        ContractCase {"cellSide", false, nullptr, [](B& b) { b.clip("walk", 12, B::standard, 1.0 / 24, false, 63); },
            false},
        ContractCase {"displayScale", false, nullptr, [](B& b) { firstRow(b, "walk").displayScale = 1.2 + 2e-6; },
            false},
        ContractCase {"anchorValues", false, [](Json& j) { j["sprite"]["anchor"] = {0.5, 0.9}; },
            [](B& b) { firstRow(b, "walk").anchor = {0.5, 0.8}; }, false},
        ContractCase {"presenceSamples", false, [](Json& j) { j["sprite"]["presenceSamples"] = true; }, nullptr, false},
        ContractCase {"registrationsShort", false, nullptr,
            [](B& b) { b.hero().registrations.at("walk").pop_back(); }, false},
        ContractCase {"outfitForwardOfFive", true, nullptr,
            [](B& b) { b.performance("red", {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, 3); }, false},
        ContractCase {"outfitSettleZero", true, nullptr,
            [](B& b) { b.performance("red", {2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, 0); }, false},
        ContractCase {"outfitSettle121", true, nullptr,
            [](B& b) { b.performance("red", {2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, 121); }, false},
        ContractCase {"outfitSettle120", true, nullptr,
            [](B& b) { b.performance("red", {2, 2, 2, 2, 2, 2}, {1, 2, 2, 2, 120}, 120); }, true},
        ContractCase {"hopWithoutAirLift", true, nullptr, [](B& b) { firstRow(b, "red_hop").airLift.reset(); }, false},
        ContractCase {"gripPoseWithoutGrip", true, nullptr,
            [](B& b) { b.hero().registrations.at("red_climb")[2].grip = std::vector<double> {0.5}; }, false},
        ContractCase {"climbWithoutCentre", true, nullptr, [](B& b) { firstRow(b, "red_climb").centre.reset(); },
            false},
        ContractCase {"outfitClipFrameCount", true, nullptr, [](B& b) { b.clip("red_hop", 5); }, false}),
    [](const auto& info) { return info.param.name; });

TEST(SpriteContractTest, EnvironmentPatchesAndPropsMustBeLoaded)
{
    Json json = test::authoredJson(2, 2);
    json["requires"] = {"core.document.environment@1", "core.props@1"};
    json["sprite"]["patches"] = true;
    json["environment"] = {{{"patch", "door"}, {"states", {"open", "ajar"}}, {"fps", 12}}};
    // The prop's scene is given by index 0, not by a scene key.
    json["props"] = {{{"id", "ball"}, {"scene", {{"index", 0}}}, {"image", "ball"}, {"width", 40}, {"front", true},
        {"keys", {{0, 10, 20, 1, 0, 0, 1, 1}}}}};
    const auto document = test::decoded(json);
    const auto hero = [&](std::vector<std::string> states, bool prop) {
        B builder = test::authoredHero(document);
        builder.patch("door", 101, states);
        if (prop)
            builder.prop("ball");
        return builder.build();
    };
    // The sprite satisfies the document only when the door has both listed states and the ball
    // prop is loaded. Missing either one fails.
    EXPECT_TRUE(satisfies(*hero({"open", "ajar"}, true), *document));
    EXPECT_FALSE(satisfies(*hero({"open"}, true), *document));
    EXPECT_FALSE(satisfies(*hero({"open", "ajar"}, false), *document));
}

TEST(DocumentHooksTest, CatalogNeedsEverySceneId)
{
    // The predicate accepts ids 101–109. An empty id list passes, and one id outside that range
    // (110) fails the whole list.
    const auto contains = [](std::int64_t id) { return id > 100 && id < 110; };
    EXPECT_TRUE(documentSupportsCatalog({}, contains));
    EXPECT_TRUE(documentSupportsCatalog({101, 109}, contains));
    EXPECT_FALSE(documentSupportsCatalog({101, 110, 102}, contains));
}

struct GeometryCase {
    std::string name;
    std::function<void(StageGeometry&)> change;
    bool accepted;
};

class DocumentGeometryTest : public ::testing::TestWithParam<GeometryCase> { };

TEST_P(DocumentGeometryTest, SquaresOfTheAuthoredGridAreAccepted)
{
    // With a tolerance of 0.05 on a side of 160 the limit is 8. A width of 167.9 is accepted,
    // while 168 reaches the limit and is rejected.
    const DocumentGeometry requirement {{3, 3}, true, 0.05, "柚与花卷需要九个相同尺寸的正方形小组件，按故事顺序排列成 3×3。"};
    StageGeometry geometry = test::gridGeometry(3, 3, 160, 10);
    GetParam().change(geometry);
    if (GetParam().accepted) {
        EXPECT_NO_THROW(documentValidateGeometry(geometry, requirement));
        return;
    }
    // A rejection must arrive as PerformerGeometryError carrying the requirement's refusal text.
    // Under the zh UI language, description() returns that same text.
    try {
        documentValidateGeometry(geometry, requirement);
        ADD_FAILURE() << "accepted";
    } catch (const PerformerGeometryError& error) {
        EXPECT_EQ(error.refusal(), requirement.refusal);
        UILanguage::setCurrent(UILanguage::zh);
        EXPECT_EQ(error.description(), requirement.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, DocumentGeometryTest,
    ::testing::Values(GeometryCase {"equalSquares", [](StageGeometry&) {}, true},
        GeometryCase {"widthWithinTolerance", [](StageGeometry& g) { g.rects[4].size.width = 167.9; }, true},
        GeometryCase {"widthAtTolerance", [](StageGeometry& g) { g.rects[4].size.width = 168; }, false},
        GeometryCase {"heightAtTolerance", [](StageGeometry& g) { g.rects[8].size.height = 168; }, false},
        GeometryCase {"swappedOrder", [](StageGeometry& g) { std::swap(g.order[3], g.order[4]); }, false},
        GeometryCase {"otherGrid", [](StageGeometry& g) { g = test::gridGeometry(2, 3, 160, 10); }, false},
        GeometryCase {"noRectangles", [](StageGeometry& g) { g.rects.clear(); }, false}),
    [](const auto& info) { return info.param.name; });

TEST(DocumentGeometryTest, WithoutRequirementEveryGeometryPasses)
{
    // With no requirement, even a 2×3 grid with one 400-wide rectangle is accepted.
    StageGeometry odd = test::gridGeometry(2, 3, 160, 10);
    odd.rects[0].size.width = 400;
    EXPECT_NO_THROW(documentValidateGeometry(odd, std::nullopt));
}

TEST(DocumentHooksTest, HeroWithoutUsableDocumentPlaysNothing)
{
    const auto document = test::decoded(test::authoredJson(2, 2));
    B builder = test::authoredHero(document);
    builder.clip("idle", 3);
    // A null hero and a hero with an extra clip both leave no usable document. The choreography
    // can still be dereferenced, and its plan has no entries and zero duration.
    for (const auto& hero : {std::shared_ptr<const SpriteHero>(), builder.build()}) {
        const auto choreography = documentMakeChoreography("mira", hero);
        const RoundPlan plan = buildRoundPlan(*choreography, test::gridCast(2, 2), test::gridGeometry(2, 2), hero);
        EXPECT_TRUE(plan.entries.empty());
        EXPECT_EQ(plan.duration, 0);
    }
}

} // namespace
} // namespace pellowmar
