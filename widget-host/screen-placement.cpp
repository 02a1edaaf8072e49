/*
 * Checks and corrects where a square widget stands against the screens' rectangles: a place counts
 * only when one screen holds all of it, and a place that fails is pulled onto the screen it
 * overlaps most.
 */
#include "widget-host/screen-placement.h"

#include <QStringList>

#include <algorithm>

namespace pellowmar {

bool standsOnOneScreen(const QRect& area, const QList<QRect>& screens)
{
    return screens.isEmpty()
        || std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) { return screen.contains(area); });
}

QPoint nearestPlaceOnScreens(const QRect& area, const QList<QRect>& screens)
{
    if (screens.isEmpty() || standsOnOneScreen(area, screens))
        return area.topLeft();
    // The shared area is counted in qint64, since the product of two large sides can pass an int.
    const auto overlap = [&](const QRect& screen) {
        const QRect shared = screen.intersected(area);
        return qint64(shared.width()) * shared.height();
    };
    const QRect screen = *std::max_element(
        screens.begin(), screens.end(), [&](const QRect& a, const QRect& b) { return overlap(a) < overlap(b); });
    // A widget larger than the screen keeps its top-left corner on it.
    const int x = std::max(screen.left(), std::min(area.left(), screen.right() + 1 - area.width()));
    // QRect's right() is left + width - 1, hence the + 1. Example: a 1920x1080 screen at 0,0 and a
    // 344 square at 1700,900 give x = max(0, min(1700, 1576)) = 1576 and y = min(900, 736) = 736.
    const int y = std::max(screen.top(), std::min(area.top(), screen.bottom() + 1 - area.height()));
    return {x, y};
}

QString describeScreens(const QList<QRect>& screens)
{
    QStringList parts;
    for (const QRect& screen : screens)
        parts << QStringLiteral("%1,%2 %3x%4").arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height());
    return parts.join(QStringLiteral("; "));
}

} // namespace pellowmar
