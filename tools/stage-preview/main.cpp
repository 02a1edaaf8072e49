// stage-preview: plays the round of a sprite folder's performance document over
// the default stage geometry, so that anyone can look at the stage without the
// app, the widgets or the content service.
//
//   stage-preview <sprite folder> [--grid RxC] [--scale S]
//   stage-preview <sprite folder> --frames N --out <folder> [--grid RxC] [--scale S] [--fps F]
//
// The first form opens a window; the second writes N frames, numbered from
// 00000, taken every 1/F seconds of play time (default 24).
#include "base/json.h"
#include "base/file.h"
#include "performance/document-performer.h"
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
#include <string>

using namespace pellowmar;

namespace {

// A clock the preview moves by hand when writing frames.
class SteppedClock final : public StageClock {
public:
    double time = 0;
    double now() const override { return time; }
    std::unique_ptr<StageTimer> scheduleOnce(double, std::function<void()>) override { return nullptr; }
};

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

private:
    Size size_;
    double ratio_;
    QImage picture_;
};

// A plain window that shows the stage over a neutral background, with a
// 24 frames-per-second timer standing in for the display link.
class PreviewWindow final : public QRasterWindow, public StageHost {
public:
    PreviewWindow() { timer_.setTimerType(Qt::PreciseTimer); }
    void attach(std::shared_ptr<StageView> view)
    {
        view_ = std::move(view);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            if (view_)
                view_->tick();
        });
    }
    Size bounds() const override { return {double(width()), double(height())}; }
    double devicePixelRatio() const override { return QRasterWindow::devicePixelRatio(); }
    bool isShownOnScreen() const override { return isExposed(); }
    void setDisplayLinkRunning(bool running) override
    {
        if (running)
            timer_.start(1000 / 24);
        else
            timer_.stop();
    }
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
        painter.drawImage(QPointF(0, 0), picture_);
    }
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

private:
    std::shared_ptr<StageView> view_;
    QTimer timer_;
    QImage picture_;
};

int usage()
{
    std::cerr << "usage: stage-preview <sprite folder> [--grid RxC] [--scale S] [--frames N --out FOLDER] [--fps F]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return usage();
    const std::filesystem::path folder = argv[1];
    int rows = 2, columns = 2, frames = 0;
    double scale = 1, fps = 24;
    std::string out;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--grid") {
            if (std::sscanf(value.c_str(), "%dx%d", &rows, &columns) != 2 || rows < 1 || columns < 1 || rows * columns > 9)
                return usage();
        } else if (option == "--scale") {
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
    if (!(scale > 0) || !(fps > 0) || (frames > 0) != !out.empty())
        return usage();

    std::shared_ptr<const SpriteHero> hero;
    try {
        const auto manifest = SpriteManifest::fromJson(parseJson(readFile(folder / "manifest.json")));
        std::vector<std::string> clips;
        for (const auto& [name, row] : manifest.animation.rows)
            clips.push_back(name);
        hero = loadSpriteHero(folder / "manifest.json", clips);
    } catch (const std::exception& error) {
        std::cerr << "stage-preview: cannot load " << folder << ": " << error.what() << "\n";
        return 1;
    }
    if (!hero->document)
        std::cerr << "stage-preview: the folder has no usable performance.json; the performer will rest\n";

    DesktopComposition composition;
    composition.performer = "preview";
    composition.grid = {rows, columns};
    for (int i = 0; i < rows * columns; ++i)
        composition.scenes.push_back(i + 1);
    const ChoreographyFactory factory = [](const DesktopComposition& c, const std::shared_ptr<const SpriteHero>& h) {
        return documentMakeChoreography(c.performer, h);
    };

    if (frames > 0) {
        auto clock = std::make_shared<SteppedClock>();
        auto player = std::make_shared<StagePlayer>(composition, nullptr, HeroMaterials {hero},
            std::map<std::string, HeroMaterials> {}, clock, factory);
        const StageGeometry& geometry = player->geometry();
        Rect all;
        for (const Rect& r : geometry.rects)
            all = all.united(r);
        OffscreenHost host({all.width() * scale, all.height() * scale}, 1);
        auto view = StageView::create(player, host);
        player->setPlaying(true, false);
        QDir().mkpath(QString::fromStdString(out));
        for (int i = 0; i < frames; ++i) {
            clock->time = i / fps;
            player->update();
            view->render();
            const QString name = QString("%1/%2.png").arg(QString::fromStdString(out)).arg(i, 5, 10, QChar('0'));
            if (!host.picture().save(name)) {
                std::cerr << "stage-preview: cannot write " << name.toStdString() << "\n";
                return 1;
            }
        }
        return 0;
    }

    auto player = std::make_shared<StagePlayer>(composition, nullptr, HeroMaterials {hero},
        std::map<std::string, HeroMaterials> {}, std::make_shared<QtStageClock>(), factory);
    PreviewWindow window;
    auto view = StageView::create(player, window);
    window.attach(view);
    const StageGeometry& geometry = player->geometry();
    Rect all;
    for (const Rect& r : geometry.rects)
        all = all.united(r);
    window.resize(int(all.width() * scale), int(all.height() * scale));
    window.setTitle(QString::fromUtf8(StageView::accessibilityLabel.data(), int(StageView::accessibilityLabel.size())));
    window.show();
    player->setPlaying(true, false);
    return app.exec();
}
