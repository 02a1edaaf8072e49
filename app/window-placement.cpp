/*
 * Places the main window by plain geometry: Box turns a QRect into half-open double edges, overlap
 * and distance score each screen, targetScreen picks one, and the placing functions clamp a corner
 * against it.
 */
#include "app/window-placement.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

namespace {

// Half-open edges: a frame of width w covers x .. x + w.
struct Box {
    // Right and bottom are x + width and y + height, one past QRect's right() and bottom().
    double left, top, right, bottom;
    explicit Box(const QRect& r)
        : left(r.x())
        , top(r.y())
        , right(double(r.x()) + r.width())
        , bottom(double(r.y()) + r.height())
    {
    }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// Zero when the boxes are apart or only share an edge: boxes 0..10 and 10..20 give w = 0.
double overlapArea(const Box& a, const Box& b)
{
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Zero for a point inside or on the box; else the straight distance to its nearest edge or corner.
double distance(double x, double y, const Box& box)
{
    const double dx = std::max({box.left - x, 0.0, x - box.right});
    const double dy = std::max({box.top - y, 0.0, y - box.bottom});
    return std::hypot(dx, dy);
}

} // namespace

std::optional<QRect> targetScreen(const QRect& window, const QList<QRect>& screens)
{
    const Box w(window);
    const double centreX = (w.left + w.right) / 2;
    const double centreY = (w.top + w.bottom) / 2;
    const QRect* best = nullptr;
    for (const QRect& candidate : screens) {
        if (candidate.isEmpty())
            continue;
        // The first non-empty screen is taken unscored; a later one replaces it only with more
        // overlap, or with equal overlap and a strictly nearer centre.
        if (!best) {
            best = &candidate;
            continue;
        }
        const double candidateArea = overlapArea(w, Box(candidate));
        const double bestArea = overlapArea(w, Box(*best));
        if (candidateArea == bestArea) {
            if (distance(centreX, centreY, Box(candidate)) < distance(centreX, centreY, Box(*best)))
                best = &candidate;
        } else if (candidateArea > bestArea) {
            best = &candidate;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

QPoint placedTopLeft(const QRect& window, const QList<QRect>& screens)
{
    const auto screen = targetScreen(window, screens);
    if (!screen)
        return window.topLeft();
    const Box w(window);
    const Box s(*screen);
    // Example: a window 800 wide at left -100 on a screen from 0 to 1920 gives min(max(-100, 0),
    // 1120) = 0; a window wider than the screen gets s.left.
    const double x = s.width() >= w.width() ? std::min(std::max(w.left, s.left), s.right - w.width()) : s.left;
    const double y = s.height() >= w.height() ? std::min(std::max(w.top, s.top), s.bottom - w.height()) : s.top;
    return {int(x), int(y)};
}

QPoint reachableTopLeft(QPoint wanted, QSize size, int toolbarHeight, const QList<QRect>& screens)
{
    const int band = std::clamp(toolbarHeight, 0, size.height());
    const int keep = std::max(size.width() / 4, 1);
    const QRect toolbar(wanted, QSize(size.width(), band));
    const auto holds = [&](const QRect& screen) {
        return !screen.isEmpty() && toolbar.top() >= screen.top() && toolbar.bottom() <= screen.bottom()
            && toolbar.intersected(screen).width() >= std::min(keep, screen.width());
    };
    if (std::any_of(screens.begin(), screens.end(), holds))
        return wanted;
    const auto screen = targetScreen(toolbar, screens);
    if (!screen)
        return wanted;
    const Box s(*screen);
    // A screen narrower or lower than what must stay on it keeps its left and
    // top edges.
    const double minX = s.left - (size.width() - keep);
    // Example: width 800 gives keep 200; on a screen from 0 to 1920, x may run from -600 to 1720.
    const double maxX = std::max(s.right - keep, minX);
    const double maxY = std::max(s.bottom - band, s.top);
    return {int(std::clamp<double>(wanted.x(), minX, maxX)), int(std::clamp<double>(wanted.y(), s.top, maxY))};
}

QSize fittedWindowSize(QSize content, const QRect& available)
{
    if (available.isEmpty())
        return content;
    return content.boundedTo(available.size());
}

QPoint firstTopLeft(QSize window, const QRect& available)
{
    // Example: a window 800 by 600 in the area (0, 25, 1920 by 1055) gets x = 1120 and y = 25 +
    // 455 / 2 = 252, integer division rounding down.
    return {available.x() + available.width() - window.width(),
        available.y() + (available.height() - window.height()) / 2};
}

} // namespace pellowmar
