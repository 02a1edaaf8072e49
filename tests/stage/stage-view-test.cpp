#include "stage/scene-assets.h"
#include "stage/sprite-frames.h"
#include "stage/stage-view.h"
#include "stage/stage-view-window.h"
#include "tests/stage/stage-player-fixtures.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>

#include <functional>
#include <tuple>

namespace pellowmar {
namespace {

using test::FakeStageClock;
using test::SectionChoreography;
using test::twoColourImage;

struct FakeHost : StageHost {
    Size size {344, 344}; // the default 2 x 2 stage at scale 1
    bool shown = true;
    bool link = false;
    int presents = 0;
    QImage picture;

    Size bounds() const override { return size; }
    bool isShownOnScreen() const override { return shown; }
    void setDisplayLinkRunning(bool running) override { link = running; }
    QRectF changed;
    void present(const QImage& p, const QRectF& area) override
    {
        ++presents;
        picture = p;
        changed = area;
    }
};

const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), yellow(255, 255, 0), magenta(255, 0, 255);

SpriteHero syntheticHeroRecord()
{
    SpriteHero hero;
    const auto clip = [&](const std::string& name, QImage image, std::vector<double> anchor, double scale = 1) {
        SpriteClip c;
        c.images = std::make_shared<SpriteFrames>(std::vector<QImage> {std::move(image)});
        c.durations = {1.0};
        hero.clips[name] = c;
        SpriteRegistration r;
        r.anchor = std::move(anchor);
        r.displayScale = scale;
        hero.registrations[name] = {r};
    };
    // Anchored off centre at the feet, so that mirroring moves the body.
    clip("walk", twoColourImage(32, 32, red, blue), {0.25, 1.0});
    clip("spark", twoColourImage(8, 8, yellow, yellow), {0.5, 0.5});
    hero.props["cup"] = std::make_shared<SpriteBitmap>(twoColourImage(40, 20, green, yellow));
    ScenePatch patch;
    patch.scene = 104;
    patch.rect = {0.1, 0.05, 0.3, 0.2};
    patch.states["open"] = std::make_shared<SpriteBitmap>(twoColourImage(4, 4, magenta, magenta));
    hero.patches["door"] = patch;
    // A small square friend, drawn a fifth of the performer's size.
    clip("friend", twoColourImage(8, 8, green, green), {0.5, 0.5}, 0.2);
    clip("stranger", twoColourImage(8, 8, green, green), {0.5, 0.5}, 0.2);
    return hero;
}

std::shared_ptr<const SpriteHero> syntheticHero() { return std::make_shared<const SpriteHero>(syntheticHeroRecord()); }

struct ViewFixture : ::testing::Test {
    std::shared_ptr<FakeStageClock> clock = std::make_shared<FakeStageClock>();
    StageTimeline timeline;
    HeroFrame frame; // what every phase of the round shows; read at evaluation
    FakeHost host;
    std::shared_ptr<StagePlayer> player;
    std::shared_ptr<StageView> view;

    void SetUp() override
    {
        frame.clip = "walk";
        frame.position = {82, 200};
        start("synthetic", syntheticHero());
    }

    // A playing player of the default 2 x 2 stage and its view.
    void start(const std::string& performer, std::shared_ptr<const SpriteHero> hero,
        std::shared_ptr<const SceneAssets> assets = nullptr, StageView::Options options = {})
    {
        SectionChoreography sections;
        sections.frames = [this](int, const RoundStage&, double) { return frame; };
        view.reset();
        player = std::make_shared<StagePlayer>(DesktopComposition {performer, {2, 2}, {101, 102, 103, 104}},
            std::move(assets), HeroMaterials {std::move(hero)}, std::map<std::string, HeroMaterials> {}, clock,
            [sections](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) {
                return std::make_shared<SectionChoreography>(sections);
            },
            &timeline);
        view = StageView::create(player, host, std::move(options));
        player->setPlaying(true, false);
    }

    std::vector<bool> hiddenRegions() const
    {
        std::vector<bool> hidden;
        for (const auto& region : view->regions())
            hidden.push_back(region->hidden);
        return hidden;
    }
};

std::string colourAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    if (c.alpha() < 40)
        return "clear";
    const auto high = [](int v) { return v > 200; };
    const auto low = [](int v) { return v < 60; };
    if (high(c.red()) && low(c.green()) && low(c.blue()))
        return "red";
    if (low(c.red()) && low(c.green()) && high(c.blue()))
        return "blue";
    if (low(c.red()) && high(c.green()) && low(c.blue()))
        return "green";
    if (high(c.red()) && high(c.green()) && low(c.blue()))
        return "yellow";
    if (high(c.red()) && low(c.green()) && high(c.blue()))
        return "magenta";
    return "other";
}

TEST_F(ViewFixture, TheLinkRunsOnlyWhileSomethingVisibleMoves)
{
    EXPECT_TRUE(host.link);
    const int renders = host.presents;

    host.shown = false; // the window is covered
    view->refreshDisplayLink();
    EXPECT_FALSE(host.link);
    host.shown = true;
    view->refreshDisplayLink();
    EXPECT_TRUE(host.link);
    EXPECT_EQ(host.presents, renders + 2) << "every refresh renders at once";

    player->setPlaying(false, false);
    EXPECT_FALSE(host.link);
    player->setPlaying(true, false);
    player->setSuspended(true);
    EXPECT_FALSE(host.link);
    player->setSuspended(false);
    EXPECT_TRUE(host.link);

    // Zero-sized bounds: neither a render nor a link until laid out.
    host.size = {0, 0};
    const int before = host.presents;
    view->refreshDisplayLink();
    view->render();
    EXPECT_EQ(host.presents, before);
    host.size = {688, 800}; // resized: a new tree at scale 2, centred vertically
    const std::string key = view->structureKey();
    view->refreshDisplayLink();
    EXPECT_TRUE(host.link);
    EXPECT_NE(view->structureKey(), key);
    EXPECT_EQ(host.picture.size(), QSize(688, 800));
    EXPECT_EQ(view->actors().at(0)->position.y, 56 + 2 * 200.0);
}

TEST_F(ViewFixture, TicksFasterThanTwentyFourPerSecondAreDropped)
{
    for (const double rate : {60.0, 120.0}) {
        SCOPED_TRACE(rate);
        const int before = host.presents;
        for (int i = 0; i < static_cast<int>(rate); ++i) {
            clock->time += 1 / rate;
            view->tick();
        }
        EXPECT_LE(host.presents - before, 24);
        EXPECT_GE(host.presents - before, 20);
    }
}

TEST_F(ViewFixture, RegionsShowThePerformerWhereItsQuadCanBeSeen)
{
    // Regions: tiles 0 (top left), 1 (top right), 2, 3, then the gaps.
    struct Case {
        const char* name;
        Point position;
        double width;
        bool clipToPanels;
        bool clipToSlot;
        std::vector<bool> hidden;
    };
    const Case cases[] = {
        {"crossing the gap", {172, 200}, 1, false, false, {false, false, true, true, false}},
        {"crossing, kept to the tiles", {172, 200}, 1, true, false, {false, false, true, true, true}},
        {"crossing, kept to its own tile", {172, 200}, 1, false, true, {false, true, true, true, true}},
        {"wholly inside a tile", {82, 200}, 1, false, false, {false, true, true, true, true}},
        // Anchored at a quarter of its width: unmirrored the body lies inside
        // tile 1, mirrored it reaches back over the gap into tile 0.
        {"unmirrored", {215, 200}, 1, false, false, {true, false, true, true, true}},
        {"mirrored", {215, 200}, -1, false, false, {false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.position = c.position;
        frame.scale = {c.width, 1};
        frame.clipToPanels = c.clipToPanels;
        frame.clipToSlot = c.clipToSlot;
        view->render();
        EXPECT_EQ(hiddenRegions(), c.hidden);
    }
}

TEST_F(ViewFixture, EffectsAreDrawnOnlyInTheMomentsTileAndAtMostThree)
{
    frame.effects.assign(4, HeroEffect {"spark", {82, 250}, 1, 1, 0});
    frame.effects[1].clip = "unknown"; // hidden, not drawn
    view->render();
    const auto shown = [&](std::size_t region) {
        std::vector<bool> result;
        for (const auto& layer : view->effectLayers().at(region))
            result.push_back(!layer->hidden);
        return result;
    };
    EXPECT_EQ(shown(0), std::vector<bool>({true, false, true}));
    EXPECT_EQ(shown(1), std::vector<bool>({false, false, false}));
    EXPECT_TRUE(view->effectLayers().at(4).empty()) << "the gap region has none";
}

TEST_F(ViewFixture, RestingHidesRegionsPatchesAndProps)
{
    frame.patches = {{"door", "open"}};
    frame.props = {SceneProp {"cup-1", 103, "cup", {0.5, 0.5}, 0.5, {}, 1, true}};
    view->render();
    ASSERT_TRUE(view->patchLayers().contains("door"));
    EXPECT_FALSE(view->patchLayers().at("door")->hidden);
    EXPECT_EQ(view->propFrontSlots().at(2)->sublayers().size(), 1u);

    // A prop moving behind the performer changes container, not layer.
    const StageLayer* cup = view->propLayers().at("cup-1").get();
    frame.props[0].front = false;
    view->render();
    EXPECT_TRUE(view->propFrontSlots().at(2)->sublayers().empty());
    ASSERT_EQ(view->propBackSlots().at(2)->sublayers().size(), 1u);
    EXPECT_EQ(view->propBackSlots().at(2)->sublayers()[0].get(), cup);

    // A state without an image hides the patch instead of keeping the old one.
    frame.patches = {{"door", "closed"}};
    view->render();
    EXPECT_TRUE(view->patchLayers().at("door")->hidden);

    frame.patches = {{"door", "open"}};
    player->setRestInterval(60);
    player->restartRound();
    clock->time += 20; // past the plan's end: resting
    player->update();
    ASSERT_TRUE(player->isResting());
    EXPECT_FALSE(host.link);
    EXPECT_EQ(hiddenRegions(), std::vector<bool>(5, true));
    EXPECT_TRUE(view->patchLayers().at("door")->hidden);
    EXPECT_TRUE(view->propBackSlots().at(2)->sublayers().empty());
}

TEST_F(ViewFixture, RenderedPixelsLieWhereThePlanPutsThem)
{
    // Picture rows count from the top: stage y 200..295 (the performer's feet
    // at 200) is picture y 49..144.
    frame.patches = {{"door", "open"}};
    // Turned a quarter clockwise on screen: the right (yellow) half below.
    frame.props = {SceneProp {"cup-1", 103, "cup", {0.5, 0.5}, 0.5, {0, 1, -1, 0, 0, 0}, 1, true}};
    struct Case {
        const char* name;
        double width;
        std::vector<std::tuple<int, int, std::string>> pixels;
    };
    const Case cases[] = {
        {"unmirrored",
            1,
            {{30, 100, "clear"}, {80, 100, "red"}, {130, 100, "blue"}, {80, 55, "red"}, {80, 150, "clear"},
                {80, 40, "clear"}}},
        {"mirrored", -1, {{30, 100, "blue"}, {80, 100, "red"}, {130, 100, "clear"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.scale = {c.width, 1};
        view->render();
        const QImage& picture = host.picture;
        ASSERT_EQ(picture.size(), QSize(344, 344));
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(colourAt(picture, x, y), colour) << x << "," << y;
        // The patch in the upper left of tile 3 (picture x 196..246, y 188..221).
        EXPECT_EQ(colourAt(picture, 220, 205), "magenta");
        EXPECT_EQ(colourAt(picture, 220, 300), "clear");
        EXPECT_EQ(colourAt(picture, 300, 205), "clear");
        // The prop at the centre of tile 2, picture (82, 262), turned upright.
        EXPECT_EQ(colourAt(picture, 82, 240), "green");
        EXPECT_EQ(colourAt(picture, 82, 285), "yellow");
        EXPECT_EQ(colourAt(picture, 50, 262), "clear");
        if (const char* folder = std::getenv("PELLOWMAR_STAGE_PICTURES"))
            picture.save(QDir(folder).filePath(QString("stage-%1.png").arg(c.name)));
    }
}

// A performer whose story has a swappable pair, or whose runtime keeps it to
// the widgets, is never drawn in the gaps between the tiles; the view's
// option, when given, overrides the runtime.
TEST_F(ViewFixture, TheGapRegionFollowsTheStoryAndTheRuntime)
{
    struct Case {
        const char* name;
        std::string performer;
        std::function<bool(const std::string&)> override;
        bool gap;
    };
    const Case cases[] = {
        {"a performer free to roam", "mira", nullptr, true},
        {"an unknown performer", "synthetic", nullptr, true},
        {"a story with a pair", "aying", nullptr, false},
        {"a runtime that clips to the widgets", "yuzu-hanamaki", nullptr, false},
        {"the runtime overridden to roam", "yuzu-hanamaki", [](const std::string&) { return false; }, true},
        {"the runtime overridden to clip", "mira", [](const std::string&) { return true; }, false},
        {"a pair whatever the override", "aying", [](const std::string&) { return false; }, false},
    };
    // Crossing from tile 0 to tile 1: picture x 164...180 is the gap.
    frame.position = {172, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.performer, syntheticHero(), nullptr, {c.override});
        EXPECT_EQ(view->hasGapRegion(), c.gap);
        EXPECT_EQ(view->regions().size(), c.gap ? 5u : 4u);
        EXPECT_EQ(colourAt(host.picture, 172, 100), c.gap ? "red" : "clear");
        EXPECT_EQ(colourAt(host.picture, 155, 100), "red") << "the tiles show it either way";
        EXPECT_EQ(colourAt(host.picture, 200, 100), "blue");
    }
}

// Tile 0 shows scene 101, whose mask "post" is a tall polygon with a window
// polygon inside it. Picture coordinates: the post spans x 82...115 and
// y 33...148, its window x 90...107 and y 66...98; the performer x 58...153
// (red left of 106, blue right of it) and y 49...144.
std::shared_ptr<const SceneAssets> maskedAssets()
{
    ContentCatalog catalog;
    for (std::int64_t id : {101, 102, 103, 104}) {
        WorldScene scene;
        scene.id = id;
        catalog.scenes.push_back(scene);
    }
    const auto rectangle = [](double x0, double y0, double x1, double y1) {
        return WorldScene::Polygon {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    };
    catalog.scenes[0].occlusionMasks = WorldScene::OcclusionMasks {
        {"post", {rectangle(0.5, 0.2, 0.7, 0.9), rectangle(0.55, 0.4, 0.65, 0.6)}},
        // Malformed polygons from downloaded content are left out; the rest of
        // the mask still applies.
        {"broken", {{{0.5, 0.2}, {0.7}}, {{0.5, 0.2}, {0.7, 0.2}}, rectangle(0.5, 0.2, 0.7, 0.9)}},
    };
    return std::make_shared<const SceneAssets>(std::move(catalog), std::filesystem::path());
}

TEST_F(ViewFixture, OcclusionMasksHideThePerformerInsideTheirPolygons)
{
    start("synthetic", syntheticHero(), maskedAssets());
    struct Case {
        const char* name;
        std::map<std::int64_t, std::string> occlusion;
        std::vector<std::tuple<int, int, std::string>> pixels;
    };
    const Case cases[] = {
        {"no mask", {}, {{70, 100, "red"}, {95, 120, "red"}, {98, 80, "red"}, {110, 120, "blue"}, {130, 120, "blue"}}},
        {"the post", {{101, "post"}},
            {{70, 100, "red"}, {95, 120, "clear"}, {110, 120, "clear"}, {130, 120, "blue"},
                {98, 80, "red"}}}, // the window inside the post opens it again
        {"a name the scene lacks", {{101, "fence"}}, {{95, 120, "red"}, {110, 120, "blue"}}},
        {"the mask of another tile's scene", {{102, "post"}}, {{95, 120, "red"}}},
        {"malformed polygons left out", {{101, "broken"}}, {{70, 100, "red"}, {95, 120, "clear"}, {130, 120, "blue"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.occlusion = c.occlusion;
        view->render();
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(colourAt(host.picture, x, y), colour) << x << "," << y;
    }
}

// Supporting actors are drawn in the tile of their scene: without the
// performer only when they say so, with it only where the performer is present
// (a presence sample inside the tile's current mask), never beyond the fourth,
// never with a clip the sprites do not list as supporting.
TEST_F(ViewFixture, SupportingActorsShowWhereTheirRulesAllow)
{
    SpriteHero record = syntheticHeroRecord();
    record.supportingClips = {"friend"};
    const auto withSamples = [&](std::vector<std::vector<double>> samples) {
        SpriteHero hero = record;
        hero.registrations["walk"][0].presenceSamples = std::move(samples);
        return std::make_shared<const SpriteHero>(std::move(hero));
    };
    const auto actor = [](std::int64_t scene, Point at, bool withoutHero, float opacity = 1,
                           std::string clip = "friend") {
        return SupportingActor {"a", scene, std::move(clip), 0, at, 1, opacity, withoutHero};
    };
    // Tile 1 at stage (260, 260) is picture (260, 84); tile 0 at stage
    // (40, 300) is picture (40, 44), clear of the performer.
    struct Case {
        const char* name;
        float heroOpacity;
        std::vector<std::vector<double>> samples;
        std::vector<SupportingActor> actors;
        std::vector<std::tuple<int, int, std::string>> pixels;
        bool tileOneShown;
    };
    const Case cases[] = {
        {"shown without the hero when it says so", 0, {}, {actor(102, {260, 260}, true)},
            {{260, 84, "green"}, {70, 100, "clear"}}, true},
        {"not shown without the hero otherwise", 0, {{0.1, 0.5}}, {actor(102, {260, 260}, false)},
            {{260, 84, "clear"}}, false},
        {"hidden at opacity 0", 1, {}, {actor(102, {260, 260}, true, 0)}, {{260, 84, "clear"}}, false},
        {"a clip not listed as supporting", 1, {}, {actor(102, {260, 260}, true, 1, "stranger")},
            {{260, 84, "clear"}}, false},
        {"the hero present outside the post", 1, {{0.1, 0.5}}, {actor(101, {40, 300}, false)},
            {{40, 44, "green"}, {70, 100, "red"}}, false},
        {"a malformed sample ignored", 1, {{0.1}, {0.1, 0.5}}, {actor(101, {40, 300}, false)}, {{40, 44, "green"}},
            false},
        {"the hero's sample behind the post", 1, {{0.4, 0.8}}, {actor(101, {40, 300}, false)}, {{40, 44, "clear"}},
            false},
        {"the hero without samples", 1, {}, {actor(101, {40, 300}, false)}, {{40, 44, "clear"}}, false},
        {"the hero present but invisible", 0, {{0.1, 0.5}}, {actor(101, {40, 300}, false)}, {{40, 44, "clear"}},
            false},
        {"at most four actors", 1, {},
            {actor(102, {200, 260}, true), actor(102, {230, 260}, true), actor(102, {260, 260}, true),
                actor(102, {290, 260}, true), actor(102, {320, 260}, true)},
            {{200, 84, "green"}, {230, 84, "green"}, {260, 84, "green"}, {290, 84, "green"}, {320, 84, "clear"}},
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("synthetic", withSamples(c.samples), maskedAssets());
        frame.opacity = c.heroOpacity;
        frame.occlusion = {{101, "post"}};
        frame.supportingActors = c.actors;
        view->render();
        for (const auto& [x, y, colour] : c.pixels)
            EXPECT_EQ(colourAt(host.picture, x, y), colour) << x << "," << y;
        EXPECT_EQ(!view->regions().at(1)->hidden, c.tileOneShown);
        if (c.tileOneShown) {
            EXPECT_EQ(view->actors().at(1)->opacity, 0.0f) << "the performer itself is not drawn there";
        }
    }
}

TEST_F(ViewFixture, TheChangedAreaHoldsEveryPixelThatDiffersFromTheLastPicture)
{
    frame.effects = {HeroEffect {"spark", {82, 250}, 1, 1, 0}};
    view->render(); // both pictures of the pair exist from here on
    QImage before = host.picture.copy();

    struct Step {
        const char* name;
        Point position;
        double width;
        bool moves;
    };
    const Step steps[] = {
        {"standing still", {82, 200}, 1, false},
        {"a step right", {100, 200}, 1, true},
        {"across the gap", {172, 200}, 1, true},
        {"turned round", {172, 200}, -1, true},
        {"still turned round", {172, 200}, -1, false},
        {"back in tile 0", {60, 180}, 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        frame.position = step.position;
        frame.scale = {step.width, 1};
        view->render();
        const QRect changed = host.changed.toAlignedRect();
        EXPECT_LT(changed.width() * changed.height(), 344 * 344 / 2) << "only around the performer";
        EXPECT_EQ(changed.isEmpty(), !step.moves) << "a frame that changes nothing is not sent again";
        for (int y = 0; y < 344; ++y) {
            for (int x = 0; x < 344; ++x) {
                if (host.picture.pixel(x, y) != before.pixel(x, y)) {
                    ASSERT_TRUE(changed.contains(x, y)) << x << "," << y;
                }
            }
        }
        before = host.picture.copy();
    }

    host.size = {688, 800};
    view->render();
    EXPECT_EQ(host.changed, QRectF(0, 0, 688, 800)) << "a new picture is new everywhere";
}

// A window needs the application object; this program makes none itself.
void makeGuiApplication()
{
    static int argc = 1;
    static char name[] = "stage-player-tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

bool showAndWaitForExposure(QWindow& window)
{
    window.show();
    for (int i = 0; i < 20 && !window.isExposed(); ++i)
        QCoreApplication::processEvents();
    return window.isExposed();
}

// A region's mask limits what its layers paint; where everything painted lies
// well inside it the painting skips the mask, and the pixels must be exactly
// those of painting through it, on both sides of that line.
TEST(StageLayerPainting, AMaskClipsExactlyWhereverThePerformerStands)
{
    const Size size {344, 344};
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 164, 164), 0.17 * 164, 0.17 * 164);
    const QImage sprite = twoColourImage(32, 32, red, blue);

    struct Case {
        const char* name;
        Point position;
        double angle;
    };
    const Case cases[] = {
        {"well inside the tile", {82, 80}, 0},
        {"turned, inside", {82, 80}, 0.4},
        {"a pixel from the edge", {82, 146.5}, 0},
        {"over the rounded corner", {150, 150}, 0},
        {"half out of the tile", {164, 60}, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = StageLayer::make();
        auto region = StageLayer::make();
        region->setFrame({0, 0, size.width, size.height});
        region->mask = rounded;
        auto actor = StageLayer::make();
        actor->contents = sprite;
        actor->bounds = {34, 34};
        actor->position = c.position;
        actor->transform = QTransform().rotateRadians(c.angle);
        region->addSublayer(actor);
        root->addSublayer(region);

        QImage picture;
        QRectF painted;
        paintStageLayers(*root, size, 1, picture, painted);

        // The same drawing, always through the mask.
        QImage expected(344, 344, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QTransform local = actor->toSuperlayer() * region->toSuperlayer() * yDownTransform(size.height);
            painter.setTransform(region->toSuperlayer() * yDownTransform(size.height));
            painter.setClipPath(rounded);
            painter.setTransform(yDownTransform(actor->bounds.height) * local);
            painter.drawImage(QRectF(0, 0, actor->bounds.width, actor->bounds.height), sprite);
        }
        int drawn = 0;
        for (int y = 0; y < 344; ++y) {
            for (int x = 0; x < 344; ++x) {
                ASSERT_EQ(picture.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
                drawn += qAlpha(picture.pixel(x, y)) > 0;
            }
        }
        EXPECT_GT(drawn, 200) << "the performer is drawn";
    }
}

// The window puts each frame on screen as it is presented, all of it that
// changed, with nothing left of the frame before.
TEST_F(ViewFixture, TheWindowShowsEachFrameAsItIsPresented)
{
    makeGuiApplication();
    StageViewWindow window(player);
    window.resize(344, 344);
    ASSERT_TRUE(showAndWaitForExposure(window));

    const Point steps[] = {{82, 200}, {90, 196}, {120, 190}, {172, 200}, {250, 120}, {250, 118}, {60, 60}, {82, 200}};
    QImage previous;
    for (const Point& step : steps) {
        SCOPED_TRACE(testing::Message() << step.x << "," << step.y);
        frame.position = step;
        window.view().render(); // no event loop turn: the frame is on screen when it returns
        QImage expected;
        QRectF painted;
        paintStageLayers(window.view().rootLayer(), {344, 344}, 1, expected, painted);
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(344, 344));
        int differences = 0;
        for (int y = 0; y < 344; ++y)
            for (int x = 0; x < 344; ++x)
                differences += (shown.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff);
        EXPECT_EQ(differences, 0);
        EXPECT_NE(shown, previous) << "the frame moved the performer";
        previous = shown;
    }
}

TEST_F(ViewFixture, TheWindowRunsTheLinkOnlyWhileItIsShown)
{
    makeGuiApplication();
    StageViewWindow window(player);
    window.resize(344, 344);
    EXPECT_FALSE(window.view().isLinkRunning()) << "not shown yet";
    ASSERT_TRUE(showAndWaitForExposure(window));
    EXPECT_TRUE(window.view().isLinkRunning());
    EXPECT_FALSE(window.view().regions().empty());
    // Hiding reaches the view through the window's own expose event.
    window.hide();
    for (int i = 0; i < 20 && window.view().isLinkRunning(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(window.view().isLinkRunning());
    window.show();
    for (int i = 0; i < 20 && !window.view().isLinkRunning(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window.view().isLinkRunning());
    // The window's frame callback never comes faster than 24 times a second.
    EXPECT_GE(window.linkInterval().count() * 24, 1000);
}

} // namespace
} // namespace pellowmar
