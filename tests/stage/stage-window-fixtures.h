#pragma once
// What the display tests of the stage window share: a performer that is one
// solid square walking a grid, played on a given clock, and waiting while the
// windows' own events (exposure, presses, restacking) arrive, and plain
// windows for it to lie over or under.
#include "content/grid-size.h"
#include "stage/stage-player.h"

#include <QColor>
#include <QRasterWindow>

#include <functional>
#include <memory>

namespace pellowmar::test {

// A plain window that fills itself with one colour and counts the presses it
// receives.
class SolidWindow final : public QRasterWindow {
public:
    explicit SolidWindow(QColor colour)
        : colour_(colour)
    {
    }

    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    QColor colour_;
};

// Runs the event loop while waiting up to 20 s for `ready`.
bool eventuallyProcessingEvents(const std::function<bool()>& ready);

// A performer whose only clip, "walk", is one square of `side` pixels in
// `colour` with a soft edge, anchored at the middle of its bottom edge.
std::shared_ptr<const SpriteHero> solidHero(QColor colour, int side);

// The solid performer on `grid` (scenes 101, 102, ...), standing at the middle
// of a tile's bottom edge in every section.
std::shared_ptr<StagePlayer> solidPerformerPlayer(GridSize grid, QColor colour, int side,
    std::shared_ptr<StageClock> clock, StageTimeline* timeline);

} // namespace pellowmar::test
