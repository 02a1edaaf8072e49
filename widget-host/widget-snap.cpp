/*
 * Moves a dropped widget's top-left corner onto a grid place next to a widget of the same size,
 * when the drop lands close enough to one. For each such neighbour it tries four places, one width
 * plus the gap to the right or left and one height plus the gap below or above. It keeps the
 * nearest place within reach that stands on one screen and overlaps no widget, or else leaves the
 * drop where it is.
 */
#include "widget-host/widget-snap.h"

#include "widget-host/screen-placement.h"
#include "widget-host/widget-spot.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pellowmar {
namespace {

// Uses 64-bit values so that squaring screen coordinate differences cannot overflow an int.
qint64 squaredDistance(QPoint a, QPoint b)
{
    const qint64 dx = a.x() - b.x();
    const qint64 dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

int snapDistance(int side)
{
    return side / 3;
}

QPoint snappedWidgetPlace(const SnapRequest& request)
{
    const QRect& dropped = request.dropped;
    const QSize size = dropped.size();
    // The reach is a third of the shorter side: a 100 by 160 widget gets 33 points, so
    // bestDistance starts at 1089.
    const qint64 reach = qint64(snapDistance(std::min(size.width(), size.height())));
    std::optional<QPoint> best;
    // Starting at the reach squared means only places within the reach can win; when no place has
    // been taken yet, a place exactly at the reach still passes.
    qint64 bestDistance = reach * reach;
    for (const QRect& neighbour : request.others) {
        if (neighbour.size() != size)
            continue;
        const int across = size.width() + widgetGap;
        const int down = size.height() + widgetGap;
        const std::array<QPoint, 4> places {neighbour.topLeft() + QPoint(across, 0),
            neighbour.topLeft() - QPoint(across, 0), neighbour.topLeft() + QPoint(0, down),
            neighbour.topLeft() - QPoint(0, down)};
        for (const QPoint& place : places) {
            const qint64 distance = squaredDistance(place, dropped.topLeft());
            // This cheap distance test runs before the overlap test. On an equal distance the
            // place found first stays.
            if (distance > bestDistance || (best && distance == bestDistance))
                continue;
            const QRect area(place, size);
            if (!standsOnOneScreen(area, request.screens)
                || std::any_of(request.others.begin(), request.others.end(),
                    [&](const QRect& other) { return other.intersects(area); }))
                continue;
            best = place;
            bestDistance = distance;
        }
    }
    // When no candidate qualified, the widget stays where it was let go.
    return best.value_or(dropped.topLeft());
}

} // namespace pellowmar
