// stage-preview: plays the round of a sprite folder's performance document over
// the default stage geometry, so that anyone can look at the stage without the
// app, the widgets or the content service.
//
//   stage-preview <sprite folder> [--grid RxC] [--scale S]
//   stage-preview <sprite folder> --frames N --out <folder> [--grid RxC] [--scale S] [--fps F]
//   stage-preview --content <version folder> <performer id> [options as above]
//
// The first form opens a window; the second writes N frames, numbered from
// 00000, taken every 1/F seconds of play time (default 24), and needs no
// display. With --content the performer of an installed content version plays
// with its own runtime (native stories too), its story's scenes drawn behind
// it; a performer without a story shows its first scenes on the given grid.
// `stage-preview --help` prints the usage.
#include "base/json.h"
#include "base/file.h"
#include "performance/document-performer.h"
#include "performance/performer-runtime.h"
#include "stage/cast-loading.h"
#include "stage/scene-assets.h"
#include "stage/sprite-folder.h"
#include "stage/sprite-hero-loader.h"
#include "stage/stage-player-qt-clock.h"
#include "stage/stage-view.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <set>
#include <string>

using namespace pellowmar;

namespace {

// A clock the preview moves by hand when writing frames.
class SteppedClock final : public StageClock {
public:
    // The frame loop sets time directly. scheduleOnce keeps neither a timer nor the callback it is
    // given, so only explicit update calls move the stage forward.
    double time = 0;
    double now() const override { return time; }
    std::unique_ptr<StageTimer> scheduleOnce(double, std::function<void()>) override { return nullptr; }
};

// The scene pictures of the slots, drawn behind the stage as the widgets would
// show them.
struct Backdrop {
    std::vector<std::pair<QRectF, QImage>> tiles; // window pixels, picture

    // Tiles are placed relative to the union of all slot rectangles. Stage y grows upward, so the
    // window's top is all.maxY: a slot whose maxY equals all.maxY is drawn at window y 0. Without
    // scene assets the backdrop stays empty.
    static Backdrop make(const StageGeometry& geometry, const DesktopComposition& composition,
        const SceneAssets* assets, double scale)
    {
        Backdrop backdrop;
        if (!assets)
            return backdrop;
        Rect all;
        for (const Rect& r : geometry.rects)
            all = all.united(r);
        // Stops at the shorter of the slot list and the composition's scene list.
        for (std::size_t slot = 0; slot < geometry.rects.size() && slot < composition.scenes.size(); ++slot) {
            const Rect& r = geometry.rects[slot];
            const QRectF target((r.minX() - all.minX()) * scale, (all.maxY() - r.maxY()) * scale, r.width() * scale,
                r.height() * scale);
            backdrop.tiles.emplace_back(target, assets->background(composition.scenes[slot]));
        }
        return backdrop;
    }
    void paint(QPainter& painter) const
    {
        // Smooth transformation because each tile picture is scaled into its target rectangle.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const auto& [target, picture] : tiles)
            painter.drawImage(target, picture);
    }
};

// The host used when writing frames. It has a fixed size and ratio and always claims to be on
// screen, so the view keeps rendering. It keeps only the latest presented picture.
class OffscreenHost final : public StageHost {
public:
    OffscreenHost(Size size, double ratio)
        : size_(size)
        , ratio_(ratio)
    {
    }
    Size bounds() const override { return size_; }
    double devicePixelRatio() const override { return ratio_; }
    bool isShownOnScreen() const override { return true; }
    void setDisplayLinkRunning(bool) override {}
    void present(const QImage& picture, const QRectF&) override { picture_ = picture; }
    const QImage& picture() const { return picture_; }
    Backdrop backdrop;

    // The stage over its backdrop, as it looks on the desktop.
    QImage composed() const
    {
        // Without tiles the stage picture is returned as it is, transparent background included.
        if (backdrop.tiles.empty())
            return picture_;
        // Built in the same order as the window paints: neutral grey first, then the scene tiles,
        // then the stage on top.
        QImage image(picture_.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(60, 64, 72));
        QPainter painter(&image);
        backdrop.paint(painter);
        painter.drawImage(QPointF(0, 0), picture_);
        return image;
    }

private:
    Size size_;
    double ratio_;
    QImage picture_;
};

// A plain window that shows the stage over a neutral background, with a
// 24 frames-per-second timer standing in for the display link.
class PreviewWindow final : public QRasterWindow, public StageHost {
public:
    // 1000 / 24 is 41 ms in integer division, about 24.4 frames per second; a precise timer keeps
    // that interval close.
    PreviewWindow() { timer_.setTimerType(Qt::PreciseTimer); }
    void attach(std::shared_ptr<StageView> view)
    {
        view_ = std::move(view);
        // The timer ticks the view only after attach; setDisplayLinkRunning starts and stops it.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (view_)
                view_->tick();
        });
    }
    Size bounds() const override { return {double(width()), double(height())}; }
    double devicePixelRatio() const override { return QRasterWindow::devicePixelRatio(); }
    // The view sees the window as shown only while it is exposed.
    bool isShownOnScreen() const override { return isExposed(); }
    void setDisplayLinkRunning(bool running) override
    {
        if (running)
            timer_.start(1000 / 24);
        else
            timer_.stop();
    }
    // update() schedules a paintEvent, which draws the latest picture over the backdrop.
    void present(const QImage& picture, const QRectF&) override
    {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), height()), QColor(60, 64, 72));
        backdrop.paint(painter);
        painter.drawImage(QPointF(0, 0), picture_);
    }
    // Exposure changes what isShownOnScreen returns, so the view is told after each expose, and
    // after each resize below.
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (view_)
            view_->refreshDisplayLink();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QRasterWindow::resizeEvent(event);
        if (view_)
            view_->refreshDisplayLink();
    }

public:
    Backdrop backdrop;

private:
    std::shared_ptr<StageView> view_;
    QTimer timer_;
    QImage picture_;
};

constexpr const char* usageText
    = "usage: stage-preview <sprite folder> [--grid RxC] [--scale S]\n"
      "       stage-preview <sprite folder> --frames N --out FOLDER [--grid RxC] [--scale S] [--fps F]\n"
      "       stage-preview --content <version folder> <performer id> [same options]\n"
      "The first form plays the performance in a window; the second writes N frames\n"
      "as numbered PNG files, taken every 1/F seconds of play time (default 24),\n"
      "without a display. The grid is 2x2 unless --grid says otherwise; with\n"
      "--content, a performer with a story plays on its story's grid.\n";

// Bad usage exits with status 2; loading and writing failures exit with 1.
int usage()
{
    std::cerr << usageText;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Help is recognised only as the sole argument.
    if (argc == 2) {
        const std::string only = argv[1];
        if (only == "--help" || only == "-h" || only == "help") {
            std::cout << usageText;
            return 0;
        }
    }
    if (argc < 2)
        return usage();
    const bool fromContent = std::string(argv[1]) == "--content";
    if (fromContent && argc < 4)
        return usage();
    const std::filesystem::path folder = fromContent ? argv[2] : argv[1];
    const std::string performerID = fromContent ? argv[3] : "preview";
    int rows = 2, columns = 2, frames = 0;
    bool gridGiven = false;
    double scale = 1, fps = 24;
    std::string out;
    // Options are read in pairs starting after the positional arguments. An option without a
    // value, or an unknown option, ends with the usage text.
    for (int i = fromContent ? 4 : 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--grid") {
            // The grid is RxC with at most 9 cells: "3x3" is accepted and "2x5" is rejected.
            if (std::sscanf(value.c_str(), "%dx%d", &rows, &columns) != 2 || rows < 1 || columns < 1 || rows * columns > 9)
                return usage();
            gridGiven = true;
        } else if (option == "--scale") {
            // atof gives 0 for unreadable text, which the check below rejects. For --frames,
            // atoi's 0 means window mode.
            scale = std::atof(value.c_str());
        } else if (option == "--frames") {
            frames = std::atoi(value.c_str());
        } else if (option == "--out") {
            out = value;
        } else if (option == "--fps") {
            fps = std::atof(value.c_str());
        } else {
            return usage();
        }
    }
    // --frames and --out must be given together; the negated comparisons also reject a NaN scale
    // or fps.
    if (!(scale > 0) || !(fps > 0) || (frames > 0) != !out.empty())
        return usage();
    // Frames are drawn into images only, so they need no window system.
    if (frames > 0)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after QT_QPA_PLATFORM is set, because the application chooses its platform when it
    // is constructed.
    QGuiApplication app(argc, argv);

    std::shared_ptr<const SpriteHero> hero;
    std::shared_ptr<const SceneAssets> assets;
    DesktopComposition composition;
    composition.performer = performerID;
    composition.grid = {rows, columns};
    // By default the performer is driven by its performance document.
    ChoreographyFactory factory = [](const DesktopComposition& c, const std::shared_ptr<const SpriteHero>& h) {
        return documentMakeChoreography(c.performer, h);
    };
    try {
        if (fromContent) {
            // Only the requested performer is loaded, and the first cast entry is used.
            LoadedCast loaded = loadCast(folder, std::set<std::string> {performerID});
            const Performer& performer = loaded.cast.front().first;
            hero = loaded.cast.front().second;
            // The story's grid and scenes are used unless --grid was given. Otherwise the scene
            // IDs repeat across the cells: a 2x2 grid with IDs a, b, c gets a, b, c, a.
            if (performer.story && !gridGiven) {
                composition.grid = performer.story->grid;
                composition.scenes = performer.story->scenes;
            } else {
                for (std::int64_t i = 0; i < composition.grid.cellCount(); ++i)
                    composition.scenes.push_back(performer.sceneIDs[static_cast<std::size_t>(i) % performer.sceneIDs.size()]);
            }
            const PerformerRuntime runtime = *performerDirectoryRuntime(performerID);
            // The content's own runtime replaces the document choreography, so native stories play
            // too.
            factory = [runtime](const DesktopComposition& c, const std::shared_ptr<const SpriteHero>& h) {
                return runtime.makeChoreography(c, h);
            };
            assets = std::make_shared<const SceneAssets>(std::move(loaded.catalog), folder);
        } else {
            // Every clip named in the manifest's animation rows is loaded.
            const auto manifest = SpriteManifest::fromJson(parseJson(readFile(folder / "manifest.json")));
            std::vector<std::string> clips;
            for (const auto& [name, row] : manifest.animation.rows)
                clips.push_back(name);
            hero = loadSpriteHero(folder / "manifest.json", clips);
            // Scenes are numbered from 1, but assets stay null here, so no backdrop is drawn.
            for (int i = 0; i < rows * columns; ++i)
                composition.scenes.push_back(i + 1);
            // A missing document is not fatal; the performer rests.
            if (!hero->document)
                std::cerr << "stage-preview: the folder has no usable performance.json; the performer will rest\n";
        }
    } catch (const std::exception& error) {
        std::cerr << "stage-preview: cannot load " << folder << ": " << error.what() << "\n";
        return 1;
    }

    if (frames > 0) {
        auto clock = std::make_shared<SteppedClock>();
        auto player = std::make_shared<StagePlayer>(composition, assets, HeroMaterials {hero},
            std::map<std::string, HeroMaterials> {}, clock, factory);
        const StageGeometry& geometry = player->geometry();
        Rect all;
        for (const Rect& r : geometry.rects)
            all = all.united(r);
        // Sized to the union of the slot rectangles times the scale, at device pixel ratio 1.
        OffscreenHost host({all.width() * scale, all.height() * scale}, 1);
        host.backdrop = Backdrop::make(geometry, composition, assets.get(), scale);
        auto view = StageView::create(player, host);
        player->setPlaying(true, false);
        QDir().mkpath(QString::fromStdString(out));
        for (int i = 0; i < frames; ++i) {
            // Time comes from the frame index rather than being accumulated: frame 48 at 24 fps is
            // exactly 2.0 s, so no rounding error builds up.
            clock->time = i / fps;
            player->update();
            view->render();
            // Names are zero-padded to five digits: frame 7 becomes <out>/00007.png.
            const QString name = QString("%1/%2.png").arg(QString::fromStdString(out)).arg(i, 5, 10, QChar('0'));
            // The first failed write stops the run with status 1; frames already written remain.
            if (!host.composed().save(name)) {
                std::cerr << "stage-preview: cannot write " << name.toStdString() << "\n";
                return 1;
            }
        }
        return 0;
    }

    // Window mode runs on a real Qt clock instead of the stepped one.
    auto player = std::make_shared<StagePlayer>(composition, assets, HeroMaterials {hero},
        std::map<std::string, HeroMaterials> {}, std::make_shared<QtStageClock>(), factory);
    PreviewWindow window;
    auto view = StageView::create(player, window);
    // Attached after the view exists, so the window's timer ticks that view.
    window.attach(view);
    const StageGeometry& geometry = player->geometry();
    Rect all;
    for (const Rect& r : geometry.rects)
        all = all.united(r);
    // The same size as the offscreen host, truncated to whole pixels.
    window.resize(int(all.width() * scale), int(all.height() * scale));
    window.backdrop = Backdrop::make(geometry, composition, assets.get(), scale);
    window.setTitle(QString::fromUtf8(StageView::accessibilityLabel.data(), int(StageView::accessibilityLabel.size())));
    window.show();
    player->setPlaying(true, false);
    // Runs until the window is closed.
    return app.exec();
}
