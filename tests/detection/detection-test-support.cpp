/*
 * Builds the pictures the detection tests use: a light and a dark gradient and a block-noise
 * picture, each 768 square, a flat gray picture, and a simulated capture of a window showing a
 * tile at a given pixel scale. ensureGuiApplication creates the application object that font
 * loading needs, at most once per process. scenePictures builds its three pictures on first use
 * and returns the same list after that.
 */
#include "detection-test-support.h"

#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <random>

namespace pellowmar::test {

void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they must
    // outlive this call; static storage makes sure they do.
    static int argc = 1;
    static char name[] = "detection-tests";
    static char* argv[] = {name, nullptr};
    // The object is never deleted, so it lasts the whole test run, and later calls find it through
    // instance() and return.
    new QGuiApplication(argc, argv);
}

namespace {

    QImage gradient(QColor from, QColor to)
    {
        QImage image(768, 768, QImage::Format_RGBA8888_Premultiplied);
        QPainter painter(&image);
        QLinearGradient g(0, 0, 768, 768);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        painter.fillRect(image.rect(), g);
        return image;
    }

    QImage busy()
    {
        // Blocks of random colour a few pixels wide: the strip must stand out from
        // detail at its own scale.
        QImage image(768, 768, QImage::Format_RGBA8888_Premultiplied);
        // A fixed seed gives the same noise on every run.
        std::mt19937 random(20261214);
        std::uniform_int_distribution<int> channel(0, 255);
        QPainter painter(&image);
        // Blocks are 5 pixels wide; 768 is not a multiple of 5, so the last row and column of
        // blocks start at 765 and are cut to 3 pixels.
        for (int y = 0; y < 768; y += 5) {
            for (int x = 0; x < 768; x += 5)
                painter.fillRect(QRect(x, y, 5, 5), QColor(channel(random), channel(random), channel(random)));
        }
        return image;
    }

} // namespace

const std::vector<ScenePicture>& scenePictures()
{
    // A function-local static: it is built once on the first call, and every caller gets the same
    // vector.
    static const std::vector<ScenePicture> pictures {
        {"light", gradient(QColor(246, 240, 228), QColor(255, 252, 246))},
        {"dark", gradient(QColor(12, 16, 30), QColor(48, 36, 58))},
        {"busy", busy()},
    };
    return pictures;
}

QImage uniformPicture(int gray, int side)
{
    QImage image(side, side, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(gray, gray, gray));
    return image;
}

QImage windowShowingTile(const QImage& tile, int side, double scale, int inset)
{
    // Worked example: side 164, scale 2, inset 8 gives 328 tile pixels, a 16-pixel margin and a
    // 360-pixel square window.
    const int tilePixels = static_cast<int>(std::lround(side * scale));
    const int margin = static_cast<int>(std::lround(inset * scale));
    QImage window(tilePixels + 2 * margin, tilePixels + 2 * margin, QImage::Format_RGBA8888_Premultiplied);
    // The margin is left transparent, so only the tile carries content.
    window.fill(Qt::transparent);
    QPainter painter(&window);
    // The tile is stretched to exactly tilePixels square whatever its own size, with smooth
    // filtering like a scaled screen.
    painter.drawImage(QPoint(margin, margin),
        tile.scaled(tilePixels, tilePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return window;
}

} // namespace pellowmar::test
