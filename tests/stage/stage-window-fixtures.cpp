/*
 * Provides helpers for the stage window tests: a window filled with one colour that counts mouse
 * presses, a wait that keeps Qt's event loop turning until a condition holds, and a playing stage
 * whose performer is one square frame with a soft edge. solidPerformerPlayer builds the
 * composition and hands the player a hero from solidHero.
 */
#include "tests/stage/stage-window-fixtures.h"

#include "stage/sprite-frames.h"
#include "tests/stage/stage-player-fixtures.h"
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <numeric>
#include <utility>

namespace pellowmar::test {

void SolidWindow::paintEvent(QPaintEvent*) { QPainter(this).fillRect(QRect(0, 0, width(), height()), colour_); }

void SolidWindow::mousePressEvent(QMouseEvent*) { ++presses; }

bool eventuallyProcessingEvents(const std::function<bool()>& ready)
{
    return eventually(
        [&] {
            // Each try delivers events for at most 50 ms, so exposes, paints and presses arrive
            // between checks, within 20 seconds in all.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return ready();
        },
        std::chrono::seconds(20));
}

std::shared_ptr<const SpriteHero> solidHero(QColor colour, int side)
{
    SpriteHero hero;
    QImage frame(side, side, QImage::Format_RGBA8888);
    frame.fill(colour);
    // Its edge is soft, as a drawn performer's is: an outer ring of pixels a
    // quarter opaque inside another three quarters opaque.
    for (const auto& [inset, alpha] : {std::pair {0, 64}, std::pair {1, 192}}) {
        QColor ring = colour;
        ring.setAlpha(alpha);
        // With side 32, the quarter-opaque ring covers rows and columns 0 and 31, the
        // three-quarter one 1 and 30, leaving 28 by 28 pixels fully opaque.
        for (int i = inset; i < side - inset; ++i) {
            frame.setPixelColor(i, inset, ring);
            frame.setPixelColor(i, side - 1 - inset, ring);
            frame.setPixelColor(inset, i, ring);
            frame.setPixelColor(side - 1 - inset, i, ring);
        }
    }
    SpriteClip clip;
    clip.images = std::make_shared<SpriteFrames>(std::vector<QImage> {frame});
    clip.durations = {1.0};
    hero.clips["walk"] = clip;
    SpriteRegistration registration;
    registration.anchor = {0.5, 1.0};
    registration.displayScale = 1;
    hero.registrations["walk"] = {registration};
    return std::make_shared<const SpriteHero>(std::move(hero));
}

std::shared_ptr<StagePlayer> solidPerformerPlayer(
    GridSize grid, QColor colour, int side, std::shared_ptr<StageClock> clock, StageTimeline* timeline)
{
    std::vector<std::int64_t> scenes(std::size_t(grid.cellCount()));
    // One scene per grid cell, numbered upward from 101.
    std::iota(scenes.begin(), scenes.end(), 101);
    SectionChoreography sections;
    return std::make_shared<StagePlayer>(DesktopComposition {"window", grid, scenes}, nullptr,
        HeroMaterials {solidHero(colour, side)}, std::map<std::string, HeroMaterials> {}, std::move(clock),
        [sections](const DesktopComposition&, const std::shared_ptr<const SpriteHero>&) {
            // Every call returns a fresh copy of the same empty choreography captured by value.
            return std::make_shared<SectionChoreography>(sections);
        },
        timeline);
}

} // namespace pellowmar::test
