// CPU cost of the stage's per-frame work: one rendered frame of a 3 x 3 stage
// (tree update and painting) at 1 and 2 pixels per point, and one player
// update.
#include "stage/sprite-frames.h"
#include "stage/stage-view-window.h"
#include "stage/stage-view.h"
#include "tests/stage/stage-player-fixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>

using namespace pellowmar;

namespace {

struct BenchHost final : StageHost {
    Size size;
    double scale = 1; // pixels per point
    QImage picture;
    Size bounds() const override { return size; }
    double devicePixelRatio() const override { return scale; }
    bool isShownOnScreen() const override { return true; }
    void setDisplayLinkRunning(bool) override {}
    void present(const QImage& p, const QRectF&) override { picture = p; }
};

std::shared_ptr<const SpriteHero> benchHero()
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

struct Stage {
    std::shared_ptr<test::FakeStageClock> clock = std::make_shared<test::FakeStageClock>();
    StageTimeline timeline;
    BenchHost host;
    std::shared_ptr<StagePlayer> player;
    std::shared_ptr<StageView> view;

    explicit Stage(double scale)
    {
        test::SectionChoreography sections;
        // Standing across the right edge of each tile, so that two tiles and
        // the gap region are drawn: the costly case.
        sections.frames = [](int slot, const RoundStage& stage) {
            HeroFrame frame;
            const Rect& r = stage.geometry.rects.at(static_cast<std::size_t>(slot));
            frame.position = {r.maxX(), r.minY() + 20};
            frame.clip = "walk";
            frame.clipTime = slot * 0.1;
            return frame;
        };
        player = std::make_shared<StagePlayer>(
            DesktopComposition {"bench", {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, nullptr, HeroMaterials {benchHero()},
            std::map<std::string, HeroMaterials> {}, clock,
            [sections](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) {
                return std::make_shared<test::SectionChoreography>(sections);
            },
            &timeline);
        host.size = {524, 524};
        host.scale = scale;
        view = StageView::create(player, host);
        player->setPlaying(true, false);
    }
};

void renderFrame(benchmark::State& state)
{
    Stage stage(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        stage.clock->time += 1.0 / 24;
        stage.view->render();
        benchmark::DoNotOptimize(stage.host.picture.constBits());
    }
}
BENCHMARK(renderFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A frame through the stage's window: render, repaint of the changed area and
// the flush to the window system, on a 3 x 3 stage window (1 pixel per point).
void windowFrame(benchmark::State& state)
{
    Stage stage(1);
    stage.view.reset();
    StageViewWindow window(stage.player);
    window.resize(524, 524);
    window.show();
    while (!window.isExposed())
        QCoreApplication::processEvents();
    for (auto _ : state) {
        stage.clock->time += 1.0 / 24;
        window.view().render();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(windowFrame)->Unit(benchmark::kMicrosecond);

void playerUpdate(benchmark::State& state)
{
    Stage stage(1);
    stage.view.reset(); // the update alone, without waking a view
    for (auto _ : state) {
        stage.clock->time += 1.0 / 24;
        stage.player->update();
        benchmark::DoNotOptimize(stage.player->roundPosition());
    }
}
BENCHMARK(playerUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless asked otherwise: QT_QPA_PLATFORM=xcb measures the
    // window path against a real X server.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
