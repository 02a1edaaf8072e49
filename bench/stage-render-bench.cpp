// CPU cost of the stage's per-frame work while a round plays, on a 3 x 3 stage
// of 164-point tiles. Each step moves the clock on by 1/24 s and ticks the view
// as its display link does: the view renders, and when a round has ended the
// player starts the next one (no rest between rounds), so every measured frame
// lies inside a round.
//
// The figures: "Time" is the wall time of one frame; "CPU" is the CPU time of
// the whole process per frame, every thread included. A frame is painted on a
// pool thread while the ticking thread waits, so the ticking thread's own CPU
// would leave out most of the work. The counters: onStagePercent is the share
// of measured frames in which the performer was drawn; paintedPercent the
// share that was actually painted and sent (a frame that changes nothing on
// screen is skipped, and costs next to nothing).
//
// - renderFrame/synthetic/{1,2}: eight 256 x 256 two-colour frames standing
//   across the right edge of each tile, so that two tiles and the gap region
//   are drawn, at 1 and 2 pixels per point. The performer walks on every
//   frame, so every measured frame is painted.
// - renderFrame/<performer>/{1,2}: the demo content's performer on its own
//   story grid, with its real sprites, scene masks and props, at 1 and 2 pixels
//   per point.
// - windowFrame/<scene>: the same frames through the stage's window: render,
//   repaint of the changed area and the flush to the window system (1 pixel
//   per point).
// - playerUpdate: one player update alone.
//
// The demo content is generated into a temporary folder first, unless
// PELLOWMAR_DEMO_CONTENT names a folder holding it ("version" inside).
#include "content/performer.h"
#include "performance/performer-runtime.h"
#include "stage/cast-loading.h"
#include "stage/scene-assets.h"
#include "stage/sprite-frames.h"
#include "stage/stage-render-layer.h"
#include "stage/stage-view-window.h"
#include "stage/stage-view.h"
#include "tests/stage/stage-player-fixtures.h"
#include "tests/support/temp-dir.h"
#include "tools/demo-content/demo-version.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace pellowmar;

namespace {

constexpr double frameInterval = 1.0 / 24;
// The demo performer measured: the one the app session benchmark plays.
constexpr const char* demoPerformer = "inkball";

struct BenchHost final : StageHost {
    Size size;
    double scale = 1; // pixels per point
    QImage picture;
    std::int64_t painted = 0; // presents that brought a changed picture
    Size bounds() const override { return size; }
    double devicePixelRatio() const override { return scale; }
    bool isShownOnScreen() const override { return true; }
    void setDisplayLinkRunning(bool) override {}
    void present(const QImage& p, const QRectF& changed) override
    {
        picture = p;
        if (!changed.isEmpty())
            ++painted;
    }
};

std::shared_ptr<const SpriteHero> syntheticHero()
{
    SpriteHero hero;
    std::vector<QImage> frames;
    for (int i = 0; i < 8; ++i)
        // Straight alpha, as the frame store hands frames out.
        frames.push_back(test::twoColourImage(256, 256, QColor(200, 40, 40, 220), QColor(40, 40, 200, 220))
                .convertToFormat(QImage::Format_RGBA8888));
    SpriteClip clip;
    clip.images = std::make_shared<SpriteFrames>(std::move(frames));
    clip.durations.assign(8, 1.0 / 12);
    clip.loop = true;
    hero.clips["walk"] = clip;
    SpriteRegistration r;
    r.anchor = {0.5, 0.95};
    r.displayScale = 1.2;
    hero.registrations["walk"].assign(8, r);
    return std::make_shared<const SpriteHero>(std::move(hero));
}

// What a player is made of: the composition, its materials and choreography.
struct Scene {
    DesktopComposition composition;
    std::shared_ptr<const SceneAssets> assets;
    std::shared_ptr<const SpriteHero> hero;
    ChoreographyFactory factory;
};

Scene syntheticScene()
{
    test::SectionChoreography sections;
    // Standing across the right edge of each tile, so that two tiles and the
    // gap region are drawn: the costly case. It walks along that edge, 48
    // points a second and back each second, through its clip, so no two
    // frames 1/24 s apart are alike.
    sections.frames = [](int slot, const RoundStage& stage, double t) {
        HeroFrame frame;
        const Rect& r = stage.geometry.rects.at(static_cast<std::size_t>(slot));
        frame.position = {r.maxX() - 24 + 48 * std::fmod(t, 1.0), r.minY() + 20};
        frame.clip = "walk";
        frame.clipTime = slot * 0.1 + t;
        return frame;
    };
    return {DesktopComposition {"bench", {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, nullptr, syntheticHero(),
        [sections](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) {
            return std::make_shared<test::SectionChoreography>(sections);
        }};
}

// The demo content's version folder, generated on first use unless given.
const std::filesystem::path& demoVersion()
{
    static std::optional<test::TempDir> generated;
    static const std::filesystem::path folder = [] {
        if (const char* given = std::getenv("PELLOWMAR_DEMO_CONTENT"))
            return std::filesystem::path(given) / "version";
        generated.emplace();
        std::fprintf(stderr, "stage-render-bench: generating the demo content\n");
        demo::generateDemoContent(generated->path() / "version");
        return generated->path() / "version";
    }();
    return folder;
}

const Scene& demoScene()
{
    static const Scene scene = [] {
        const std::filesystem::path folder = demoVersion();
        LoadedCast loaded = loadCast(folder, std::set<std::string> {demoPerformer});
        const Performer& performer = loaded.cast.front().first;
        const PerformerRuntime runtime = *performerDirectoryRuntime(performer.id);
        return Scene {DesktopComposition::opening(performer),
            std::make_shared<const SceneAssets>(std::move(loaded.catalog), folder), loaded.cast.front().second,
            [runtime](const DesktopComposition& c, const std::shared_ptr<const SpriteHero>& h) {
                return runtime.makeChoreography(c, h);
            }};
    }();
    return scene;
}

struct Stage {
    std::shared_ptr<test::FakeStageClock> clock = std::make_shared<test::FakeStageClock>();
    StageTimeline timeline;
    std::shared_ptr<StagePlayer> player;

    explicit Stage(const Scene& scene)
    {
        player = std::make_shared<StagePlayer>(scene.composition, scene.assets, HeroMaterials {scene.hero},
            std::map<std::string, HeroMaterials> {}, clock, scene.factory, &timeline);
    }

    Size bounds() const
    {
        Rect all;
        for (const Rect& r : player->geometry().rects)
            all = all.united(r);
        return all.size;
    }
};

// Whether the last render drew the performer in some region.
bool performerDrawn(const StageView& view)
{
    for (std::size_t k = 0; k < view.regions().size(); ++k)
        if (!view.regions()[k]->hidden && view.actors()[k]->opacity > 0 && !view.actors()[k]->contents.isNull())
            return true;
    return false;
}

// Ticks `view` once per 1/24 s of the stage clock for every iteration,
// counting the frames with the performer on stage and, through `painted`
// (the count so far), the frames painted.
void measureFrames(benchmark::State& state, Stage& stage, StageView& view, const std::function<void()>& afterTick,
    const std::function<std::int64_t()>& painted)
{
    stage.player->setPlaying(true, false);
    std::int64_t frames = 0;
    std::int64_t onStage = 0;
    const std::int64_t paintedBefore = painted();
    for (auto _ : state) {
        stage.clock->time += frameInterval;
        view.tick();
        if (afterTick)
            afterTick();
        ++frames;
        onStage += performerDrawn(view) ? 1 : 0;
    }
    const auto percent = [frames](std::int64_t count) { return frames ? 100.0 * double(count) / double(frames) : 0; };
    state.counters["onStagePercent"] = percent(onStage);
    state.counters["paintedPercent"] = percent(painted() - paintedBefore);
    state.counters["rounds"] = stage.player->round();
}

// The scene comes from a function, so that the demo content is made only when
// a benchmark that needs it runs.
using SceneSource = const Scene& (*)();

const Scene& synthetic()
{
    static const Scene scene = syntheticScene();
    return scene;
}

// The scene, or none after telling the benchmark why it is skipped.
const Scene* sceneFor(benchmark::State& state, SceneSource source)
{
    try {
        return &source();
    } catch (const std::exception& error) {
        state.SkipWithError((std::string("cannot load the demo content: ") + error.what()).c_str());
        return nullptr;
    }
}

void renderFrame(benchmark::State& state, SceneSource source)
{
    const Scene* scene = sceneFor(state, source);
    if (!scene)
        return;
    Stage stage(*scene);
    BenchHost host;
    host.size = stage.bounds();
    host.scale = static_cast<double>(state.range(0));
    const auto view = StageView::create(stage.player, host);
    measureFrames(
        state, stage, *view, [&host] { benchmark::DoNotOptimize(host.picture.constBits()); },
        [&host] { return host.painted; });
}

void windowFrame(benchmark::State& state, SceneSource source)
{
    const Scene* scene = sceneFor(state, source);
    if (!scene)
        return;
    Stage stage(*scene);
    StageViewWindow window(stage.player);
    const Size size = stage.bounds();
    window.resize(int(size.width), int(size.height));
    window.show();
    while (!window.isExposed())
        QCoreApplication::processEvents();
    // The window's presents are not ours to see: a frame counts as painted
    // when the layer tree changed since the frame before, the view's own test
    // for painting.
    StageLayerPaintState last;
    StageLayerPaintState now;
    std::int64_t painted = 0;
    measureFrames(
        state, stage, window.view(),
        [&] {
            QCoreApplication::processEvents();
            now.capture(window.view().rootLayer());
            if (!(now == last))
                ++painted;
            std::swap(now, last);
        },
        [&painted] { return painted; });
}

void playerUpdate(benchmark::State& state)
{
    Stage stage(synthetic());
    stage.player->setPlaying(true, false);
    for (auto _ : state) {
        stage.clock->time += frameInterval;
        stage.player->update();
        benchmark::DoNotOptimize(stage.player->roundPosition());
    }
}

void registerBenchmarks()
{
    const std::string demo = demoPerformer;
    for (const auto& [name, source] : {std::pair<std::string, SceneSource> {"synthetic", &synthetic},
             std::pair<std::string, SceneSource> {demo, &demoScene}}) {
        benchmark::RegisterBenchmark(("renderFrame/" + name).c_str(), renderFrame, source)
            ->Arg(1)
            ->Arg(2)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("windowFrame/" + name).c_str(), windowFrame, source)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("playerUpdate", playerUpdate)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless asked otherwise: QT_QPA_PLATFORM=xcb measures the
    // window path against a real X server.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
